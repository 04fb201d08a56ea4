package vesk.e2e;

// The startup benchmark's program: prints the monotonic clock (the one Python's
// time.monotonic_ns reads on Linux) as the first thing main does.
public final class Hello {
    public static void main(String[] args) {
        System.out.println("main=" + System.nanoTime());
    }
}
