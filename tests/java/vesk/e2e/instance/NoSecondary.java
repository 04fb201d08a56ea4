package vesk.e2e.instance;

/** No secondaryMain at all: a later launch waits until this application ends. */
public final class NoSecondary {
    public static void main(String[] args) {
        InstanceApp.runMain(args);
    }
}
