package vesk.e2e;

// Has a main, but not the one a launcher may call: it takes one String, not String[].
public final class NoMain {
    public static void main(String argument) {
        System.out.println("must not run: " + argument);
    }
}
