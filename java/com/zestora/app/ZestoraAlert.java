package com.zestora.app;

import java.util.ArrayList;
import java.util.List;

/**
 * Desktop stand-in for the app's alert class: records each dialog the game
 * asks for and answers with a new id; the native alertDidDismiss is the way
 * back into the game.
 */
public final class ZestoraAlert {
    /** How showNativeAlert answers. */
    public enum Mode { SHOW, NO_DIALOG, THROW }

    public static volatile Mode mode = Mode.SHOW;
    /** When not null, the id of the next dialog instead of "alert-N". */
    public static volatile String nextId = null;

    private static final List<String[]> shown = new ArrayList<>();
    private static final List<String> ids = new ArrayList<>();
    private static int dialogsMade = 0;

    private ZestoraAlert() {}

    public static synchronized String showNativeAlert(
            String title, String message, String cancel, String ret, String other) {
        shown.add(new String[] {title, message, cancel, ret, other});
        String id = null;
        switch (mode) {
            case NO_DIALOG:
                break;
            case THROW:
                ids.add(null);
                throw new IllegalStateException("no window for a dialog");
            default:
                dialogsMade++;
                id = nextId != null ? nextId : "alert-" + dialogsMade;
                nextId = null;
        }
        ids.add(id);
        return id;
    }

    /** The five texts of every dialog asked for, oldest first. */
    public static synchronized List<String[]> shown() {
        return new ArrayList<>(shown);
    }

    /** The five texts of the latest dialog asked for; null before the first. */
    public static synchronized String[] last() {
        return shown.isEmpty() ? null : shown.get(shown.size() - 1);
    }

    /** The id each of those got (null: no dialog), oldest first. */
    public static synchronized List<String> ids() {
        return new ArrayList<>(ids);
    }

    /** Reports that the player answered a dialog (-1 return, -2 cancel, else another button). */
    public static native void alertDidDismiss(String alertId, int buttonIndex);
}
