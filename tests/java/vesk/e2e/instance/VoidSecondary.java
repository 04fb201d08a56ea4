package vesk.e2e.instance;

/** secondaryMain(String[]) returning void: the later launch ends with 0 as the call begins. */
public final class VoidSecondary {
    static {
        InstanceApp.delayStart();
    }

    public static void main(String[] args) {
        InstanceApp.runMain(args);
    }

    public static void secondaryMain(String[] args) {
        InstanceApp.log("secondaryMain", args);
        InstanceApp.throwIfAsked(args);
        InstanceApp.holdSecondary(args);
    }
}
