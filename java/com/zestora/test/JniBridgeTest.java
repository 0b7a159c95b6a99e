package com.zestora.test;

import com.zestora.app.ZestoraActivity;
import com.zestora.app.ZestoraAlert;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.charset.CharacterCodingException;
import java.nio.charset.CodingErrorAction;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Comparator;
import java.util.List;
import java.util.stream.Stream;

/**
 * Loads libzestora.so and its test hooks into this JVM and checks the bridge
 * both ways: the game's calls reach the Java side with their texts intact,
 * and dismissals reported from Java reach the game's callbacks on its next
 * frame. Run with -Xcheck:jni; exits non-zero when a check fails.
 *
 * System properties: zestora.lib and zestora.testlib, absolute library paths.
 */
public final class JniBridgeTest {
    static native void startEngine(String writableFolder);
    static native void stopEngine();
    static native void step();
    static native boolean bridgeIsJni();
    static native void openShare(String fileName);
    static native void openRate();
    static native void useBridgeFromNativeThread(int dialogs, int tag);
    static native void showAlert(
            String title, String message, String cancel, String ret, String other, int tag);
    static native void showAlertWithTitleBytes(byte[] title, int tag);
    static native String callbackLog();
    static native String takeCallbackLog();
    static native void clearEventLog();
    static native long nativeHeapInUse();
    static native int pendingCount();
    static native byte[] eventLogBytes();
    static native boolean callBridgeOnClass(Class<?> target);

    /** Has none of the methods the bridge looks for. */
    static final class NoMethods {}

    private static final String UNICODE = "Café ☕ 🍓 Ünïcødé";
    private static final List<String> failures = new ArrayList<>();
    private static int checks = 0;

    private JniBridgeTest() {}

    public static void main(String[] args) throws Exception {
        System.load(requiredProperty("zestora.lib"));
        System.load(requiredProperty("zestora.testlib"));
        Path folder = Files.createTempDirectory("zestora-jni");
        startEngine(folder.toString());
        try {
            run("the JNI bridge is installed on load", JniBridgeTest::bridgeInstalled);
            run("share and rate reach the activity", JniBridgeTest::shareAndRate);
            run("dialogs get distinct ids and intact texts", JniBridgeTest::dialogsAndDismissals);
            run("no dialog, exceptions and missing methods", JniBridgeTest::failuresOnJavaSide);
            run("a native thread is attached and detached", JniBridgeTest::nativeThread);
            run("many dialogs keep the native heap and local references flat",
                    JniBridgeTest::manyDialogs);
            // Last: the game's log then holds bytes that are not UTF-8.
            run("malformed text is replaced, not passed on", JniBridgeTest::malformedText);
        } finally {
            stopEngine();
            deleteTree(folder);
        }
        run("a dismissal without an engine is dropped", JniBridgeTest::dismissalWithoutEngine);

        if (!failures.isEmpty()) {
            System.out.println("JniBridgeTest: " + failures.size() + " of " + checks
                    + " checks failed:");
            for (String failure : failures) System.out.println("  " + failure);
            System.exit(1);
        }
        System.out.println("JniBridgeTest: all " + checks + " checks passed");
        System.exit(0);
    }

    // --- the checks ------------------------------------------------------------

    private static void bridgeInstalled() {
        check(bridgeIsJni(), "androidBridge() is the JNI bridge after JNI_OnLoad");
    }

    private static void shareAndRate() {
        ZestoraActivity.clear();
        openShare("Zestora.png");
        openRate();
        equal(List.of("SaveImageAndroidJNI:Zestora.png", "openRatePage"), ZestoraActivity.calls(),
                "activity calls");
        equal(List.of("main", "main"), ZestoraActivity.threads(), "calls run on the caller");
    }

    private static void dialogsAndDismissals() throws Exception {
        int shownBefore = ZestoraAlert.shown().size();
        String[][] texts = {
                {UNICODE, "Möchtest du 🛒 leeren?\nJa/Nein", "Abbrechen", "OK", ""},
                {"Quit", "Leave the store?", "No", "Yes", "Later"},
                {"", "", "", "", ""},
        };
        int[] tags = {11, 12, 13};
        int pendingBefore = pendingCount();
        for (int i = 0; i < texts.length; i++) {
            String[] t = texts[i];
            showAlert(t[0], t[1], t[2], t[3], t[4], tags[i]);
        }
        List<String[]> shown = ZestoraAlert.shown();
        equal(shownBefore + texts.length, shown.size(), "dialogs asked for");
        for (int i = 0; i < texts.length; i++) {
            equal(Arrays.asList(texts[i]), Arrays.asList(shown.get(shownBefore + i)),
                    "the five texts of dialog " + i);
        }
        List<String> ids = ZestoraAlert.ids().subList(shownBefore, shownBefore + texts.length);
        equal(texts.length, (int) ids.stream().filter(id -> id != null).distinct().count(),
                "distinct ids: " + ids);
        equal(pendingBefore + texts.length, pendingCount(), "registered callbacks");
        String events = eventLog();
        for (String id : ids) {
            check(events.contains("\"kind\": \"alert\", \"op\": \"show\", \"id\": \"" + id + "\""),
                    "a show event for " + id);
        }
        check(events.contains("\"title\": \"" + UNICODE + "\""),
                "the game holds the title as UTF-8: " + events);

        ZestoraAlert.alertDidDismiss(ids.get(0), -1);
        equal("", callbackLog(), "a dismissal waits for the next frame");
        step();
        equal("11:1", callbackLog(), "return button");

        Thread other = new Thread(() -> ZestoraAlert.alertDidDismiss(ids.get(1), -2), "ui-thread");
        other.start();
        other.join();
        equal("11:1", callbackLog(), "a dismissal from another thread waits for the frame");
        step();
        equal("11:1,12:-1", callbackLog(), "cancel button, reported from another thread");

        ZestoraAlert.alertDidDismiss(ids.get(2), 0);
        step();
        equal("11:1,12:-1,13:0", callbackLog(), "another button");
        equal(pendingBefore, pendingCount(), "every answered dialog leaves the registry");

        ZestoraAlert.alertDidDismiss("alert-99", -1);
        ZestoraAlert.alertDidDismiss(ids.get(0), -2);
        ZestoraAlert.alertDidDismiss(null, -1);
        step();
        equal("11:1,12:-1,13:0", callbackLog(), "unknown, repeated and null ids do nothing");
        check(eventLog().contains("\"op\": \"dismiss\", \"id\": \"" + ids.get(1) + "\", \"button\": -2"),
                "the dismissal is recorded with its button index");

        // An id that is not valid UTF-16 is converted the same way both times.
        ZestoraAlert.nextId = "odd-\uD800";
        showAlert("t", "m", "c", "r", "o", 14);
        ZestoraAlert.alertDidDismiss("odd-\uD800", -1);
        step();
        equal("11:1,12:-1,13:0,14:1", callbackLog(), "an id with a lone surrogate");
    }

    private static void nativeThread() {
        ZestoraActivity.clear();
        int idsBefore = ZestoraAlert.ids().size();
        int pendingBefore = pendingCount();
        String logBefore = callbackLog();
        int dialogs = 10;
        useBridgeFromNativeThread(dialogs, 16);
        equal(List.of("openRatePage"), ZestoraActivity.calls(),
                "a call from a thread the VM did not start");
        equal(List.of("zestora-native"), ZestoraActivity.threads(),
                "the thread is attached under the bridge's thread name");
        boolean stillAttached = Thread.getAllStackTraces().keySet().stream().anyMatch(
                thread -> thread.getName().equals("zestora-native"));
        check(!stillAttached, "the native thread is detached when it exits");

        List<String> ids = ZestoraAlert.ids();
        ids = ids.subList(idsBefore, ids.size());
        equal(dialogs, (int) ids.stream().filter(id -> id != null).distinct().count(),
                "distinct ids for the dialogs shown from the native thread");
        equal(pendingBefore + dialogs, pendingCount(), "their callbacks are registered");
        StringBuilder expected = new StringBuilder(logBefore);
        for (String id : ids) {
            ZestoraAlert.alertDidDismiss(id, -1);
            expected.append(expected.length() == 0 ? "" : ",").append("16:1");
        }
        step();
        equal(expected.toString(), callbackLog(), "each of them answered");
    }

    /**
     * Dialog after dialog, non-ASCII texts both ways. Each string the bridge
     * takes from Java is a copy it must release: one left behind per dialog
     * grows the native heap by megabytes over the run, far above the few
     * kilobytes the JVM itself allocates meanwhile. Each reference it makes
     * on a native thread is one it must delete: the native thread's frame
     * holds one dialog's references, and the JNI checks report any more.
     */
    private static void manyDialogs() {
        final int cycles = 10_000;
        final long allowedGrowth = 512 * 1024;
        takeCallbackLog();
        // The first cycles settle the JVM's and the game's own buffers.
        dialogCycles(1_000);
        long before = nativeHeapInUse();
        int intact = dialogCycles(cycles);
        long grown = nativeHeapInUse() - before;
        equal(cycles, intact, "dialogs that kept their texts and ids both ways");
        check(grown < allowedGrowth, "the native heap grew by " + grown + " bytes over " + cycles
                + " dialogs shown from Java");

        // From the game's own thread, in a local frame one dialog fills: the
        // JNI checks report the first reference left behind.
        int idsBefore = ZestoraAlert.ids().size();
        useBridgeFromNativeThread(cycles, 31);
        List<String[]> shown = ZestoraAlert.shown();
        equal(List.of("Native \u00e9\uD83C\uDF53", "", "", "OK", ""),
                Arrays.asList(shown.get(shown.size() - 1)), "a native thread's texts");
        for (String id : ZestoraAlert.ids().subList(idsBefore, idsBefore + cycles)) {
            ZestoraAlert.alertDidDismiss(id, -1);
        }
        step();
        clearEventLog();
        equal(cycles, takeCallbackLog().split(",").length, "the native thread's dialogs answered");
        System.out.println("JniBridgeTest: the native heap grew by " + grown + " bytes over "
                + cycles + " dialogs");
    }

    /** Shows and answers dialogs; returns how many came through intact. */
    private static int dialogCycles(int count) {
        final String message = "Möchtest du 🛒 leeren?";
        int intact = 0;
        for (int i = 0; i < count; i++) {
            String id = "alert-ß-🍓-" + i;
            ZestoraAlert.nextId = id;
            showAlert(UNICODE, message, "Ça va", "OK", "Ünïcødé", 30);
            String[] texts = ZestoraAlert.last();
            ZestoraAlert.alertDidDismiss(id, -1);
            step();
            if (texts[0].equals(UNICODE) && texts[1].equals(message) && texts[2].equals("Ça va")
                    && texts[4].equals("Ünïcødé") && takeCallbackLog().equals("30:1")) {
                intact++;
            }
            if (i % 100 == 99) clearEventLog();
        }
        clearEventLog();
        return intact;
    }

    private static void malformedText() {
        int shownBefore = ZestoraAlert.shown().size();
        byte[] title = {'b', 'a', 'd', ' ', (byte) 0xFF, ' ', (byte) 0xED, (byte) 0xA0,
                (byte) 0x80, ' ', 0, ' ', (byte) 0xF0, (byte) 0x9F};
        showAlertWithTitleBytes(title, 15);
        List<String[]> shown = ZestoraAlert.shown();
        equal(shownBefore + 1, shown.size(), "the dialog is still shown");
        equal("bad \uFFFD \uFFFD\uFFFD\uFFFD \u0000 \uFFFD", shown.get(shown.size() - 1)[0],
                "invalid bytes become U+FFFD, NUL stays");
    }

    private static void failuresOnJavaSide() throws Exception {
        int pendingBefore = pendingCount();
        String log = callbackLog();
        try {
            ZestoraAlert.mode = ZestoraAlert.Mode.NO_DIALOG;
            showAlert("Nothing", "", "", "OK", "", 21);
            equal(pendingBefore, pendingCount(), "a null id registers nothing");
            check(!eventLog().contains("\"tag\": 21"), "a null id records no show event");

            ZestoraAlert.mode = ZestoraAlert.Mode.THROW;
            showAlert("Throws", "", "", "OK", "", 22);
            equal(pendingBefore, pendingCount(), "a thrown exception registers nothing");
            check(!eventLog().contains("\"tag\": 22"), "a thrown exception records no show event");
        } finally {
            ZestoraAlert.mode = ZestoraAlert.Mode.SHOW;
        }
        showAlert("After", "", "", "OK", "", 23);
        equal(pendingBefore + 1, pendingCount(), "dialogs work again afterwards");

        ZestoraActivity.clear();
        ZestoraActivity.throwOnCall = true;
        try {
            openShare("Zestora.png");
            openRate();
        } finally {
            ZestoraActivity.throwOnCall = false;
        }
        equal(List.of("SaveImageAndroidJNI:Zestora.png", "openRatePage"), ZestoraActivity.calls(),
                "throwing activity methods were called and their exceptions cleared");

        ZestoraActivity.clear();
        int shownBefore = ZestoraAlert.shown().size();
        check(callBridgeOnClass(NoMethods.class), "missing showNativeAlert means no dialog");
        equal(List.of(), ZestoraActivity.calls(), "missing methods call nothing");
        equal(shownBefore, ZestoraAlert.shown().size(), "missing methods show nothing");
        equal(log, callbackLog(), "no callback ran");
    }

    private static void dismissalWithoutEngine() {
        ZestoraAlert.alertDidDismiss("alert-1", -1);
        check(true, "no crash");
    }

    // --- helpers ------------------------------------------------------------------

    private interface Check {
        void run() throws Exception;
    }

    /** Runs a group of checks; an exception (a Java one left pending by native code too) fails it. */
    private static void run(String name, Check group) {
        try {
            group.run();
        } catch (Throwable thrown) {
            failures.add(name + ": threw " + thrown);
        }
    }

    private static void check(boolean condition, String what) {
        checks++;
        if (!condition) failures.add(what);
    }

    private static void equal(Object expected, Object actual, String what) {
        checks++;
        if (!expected.equals(actual)) {
            failures.add(what + ": expected <" + expected + "> but was <" + actual + ">");
        }
    }

    /** The game's event log, decoded strictly: bytes that are not UTF-8 throw. */
    private static String eventLog() throws CharacterCodingException {
        return StandardCharsets.UTF_8.newDecoder()
                .onMalformedInput(CodingErrorAction.REPORT)
                .onUnmappableCharacter(CodingErrorAction.REPORT)
                .decode(ByteBuffer.wrap(eventLogBytes()))
                .toString();
    }

    private static String requiredProperty(String name) {
        String value = System.getProperty(name);
        if (value == null || value.isEmpty()) {
            System.out.println("JniBridgeTest: set -D" + name + " to the library's absolute path");
            System.exit(2);
        }
        return value;
    }

    private static void deleteTree(Path folder) throws IOException {
        try (Stream<Path> paths = Files.walk(folder)) {
            for (Path path : (Iterable<Path>) paths.sorted(Comparator.reverseOrder())::iterator) {
                Files.deleteIfExists(path);
            }
        }
    }
}
