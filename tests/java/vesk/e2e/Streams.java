package vesk.e2e;

// Writes one line to each standard stream; with the argument "throw" main then ends with an
// exception that has a cause and text outside ASCII.
public final class Streams {
    public static void main(String[] args) {
        System.out.println("to standard output \u00fc");
        System.err.println("to standard error \u00df");
        if (args.length > 0 && args[0].equals("throw"))
            fail();
    }

    private static void fail() {
        throw new IllegalStateException("broken \u03a9\u03bc\u03ad\u03b3\u03b1 \u6f22 \ud55c \ud83d\ude00",
                                        new java.io.IOException("the root cause"));
    }
}
