package vesk.e2e;

// Writes a line on System.err, asks the VM for a garbage collection, then writes another: a VM
// started with -Xlog:gc reports the collection between the two.
public final class Collect {
    public static void main(String[] args) {
        System.err.println("before the collection");
        System.gc();
        System.err.println("after the collection");
    }
}
