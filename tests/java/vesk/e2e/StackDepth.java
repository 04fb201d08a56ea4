package vesk.e2e;

// Prints how deep main's thread can recurse before its stack overflows. Run interpreted
// (-Xint) every frame has the same size, so the depth follows the thread's stack size.
public final class StackDepth {
    private static int depth;

    private static void descend() {
        depth++;
        descend();
    }

    public static void main(String[] args) {
        try {
            descend();
        } catch (StackOverflowError expected) {
            System.out.println("depth=" + depth);
        }
    }
}
