import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;

/** Marker files for the test: written whole, so that the test never reads half of one. */
final class Marker
{
    private Marker() {}

    static void write(String folder, String name, String text)
    {
        try {
            Path dir = Paths.get(folder);
            Path tmp = dir.resolve(name + ".tmp");
            Files.write(tmp, text.getBytes(StandardCharsets.UTF_8));
            Files.move(tmp, dir.resolve(name), StandardCopyOption.ATOMIC_MOVE);
        } catch (IOException e) {
            throw new RuntimeException(e);
        }
    }
}
