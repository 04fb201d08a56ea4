package vesk.e2e;

// Says "waiting" and then waits until the process is ended from outside.
public final class Wait {
    public static void main(String[] args) throws InterruptedException {
        System.out.println("waiting");
        System.out.flush();
        Thread.sleep(Long.MAX_VALUE);
    }
}
