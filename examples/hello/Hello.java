package example;

/** A small application launched through Vesk: it shows what it received and where it runs. */
public final class Hello {
    private Hello() {}

    public static void main(String[] args) {
        System.out.println("Hello from a Java application started by Vesk.");
        System.out.println("Runtime: " + System.getProperty("java.vm.name") + " " + System.getProperty("java.version")
                + " in " + System.getProperty("java.home"));
        System.out.println("Arguments (" + args.length + "):");
        for (String argument : args) {
            System.out.println("  [" + argument + "]");
        }
        System.err.println("This line went to the standard error stream.");
    }
}
