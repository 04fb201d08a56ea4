package vesk.e2e;

// Prints where the application's native code and programs are looked for, as the VM sees it.
public final class NativePaths {
    public static void main(String[] args) {
        System.out.println("java.library.path=" + System.getProperty("java.library.path"));
        System.out.println("PATH=" + System.getenv("PATH"));
    }
}
