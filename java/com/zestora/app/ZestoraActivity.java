package com.zestora.app;

import java.util.ArrayList;
import java.util.List;

/**
 * Desktop stand-in for the app's main activity: keeps the static methods the
 * game calls through JNI, and records each call instead of sharing or
 * opening a store page.
 */
public final class ZestoraActivity {
    /** One entry per call: "SaveImageAndroidJNI:Zestora.png", "openRatePage". */
    private static final List<String> calls = new ArrayList<>();
    /** The name of the thread each call ran on, in the same order. */
    private static final List<String> threads = new ArrayList<>();
    /** When set, every call throws after recording itself. */
    public static volatile boolean throwOnCall = false;

    private ZestoraActivity() {}

    public static void SaveImageAndroidJNI(String fileName) {
        record("SaveImageAndroidJNI:" + fileName);
    }

    public static void openRatePage() {
        record("openRatePage");
    }

    public static synchronized List<String> calls() {
        return new ArrayList<>(calls);
    }

    public static synchronized List<String> threads() {
        return new ArrayList<>(threads);
    }

    public static synchronized void clear() {
        calls.clear();
        threads.clear();
    }

    private static void record(String call) {
        synchronized (ZestoraActivity.class) {
            calls.add(call);
            threads.add(Thread.currentThread().getName());
        }
        if (throwOnCall) throw new IllegalStateException("activity refused " + call);
    }
}
