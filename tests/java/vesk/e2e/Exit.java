package vesk.e2e;

// Ends the VM with the code given as the first argument.
public final class Exit {
    public static void main(String[] args) {
        System.exit(Integer.parseInt(args[0]));
    }
}
