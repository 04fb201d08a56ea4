package vesk.e2e;

// Prints the class path the VM received and whether the class in the second jar is reachable.
public final class ClassPath {
    public static void main(String[] args) {
        System.out.println("class.path=" + System.getProperty("java.class.path"));
        String marker;
        try {
            Class.forName("vesk.e2e.extra.Marker");
            marker = "found";
        } catch (ClassNotFoundException e) {
            marker = "missing";
        }
        System.out.println("marker=" + marker);
    }
}
