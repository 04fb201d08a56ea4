package vesk.e2e;

// Prints which runtime the VM came from, as the VM sees it and as the launcher announced it.
public final class RuntimeHome {
    public static void main(String[] args) {
        System.out.println("java.home=" + System.getProperty("java.home"));
        System.out.println("VESK_JVM_PATH=" + System.getenv("VESK_JVM_PATH"));
        System.out.println("VESK_JVM_HOME=" + System.getenv("VESK_JVM_HOME"));
    }
}
