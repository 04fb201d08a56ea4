package vesk.e2e.instance;

/** secondaryMain(String[]) returning int: the later launch ends with what it returns. */
public final class IntSecondary {
    static {
        InstanceApp.delayStart();
    }

    public static void main(String[] args) {
        InstanceApp.runMain(args);
    }

    public static int secondaryMain(String[] args) {
        InstanceApp.log("secondaryMain", args);
        InstanceApp.throwIfAsked(args);
        InstanceApp.holdSecondary(args);
        return InstanceApp.answerFor(args);
    }
}
