package rukoviewer;

import java.awt.BorderLayout;
import java.awt.EventQueue;
import java.awt.Frame;
import java.awt.GraphicsEnvironment;
import java.awt.Label;
import java.awt.Panel;
import java.awt.Toolkit;
import java.io.ByteArrayOutputStream;
import java.io.FileDescriptor;
import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.lang.reflect.InvocationTargetException;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;

/**
 * A viewer started ahead by the console (--spare): AWT is started as the first window needs it,
 * with nothing of the user's code, and the viewer waits on its standard input for what it would
 * have been given when started: its arguments, one "arg VALUE" line each, and the variables read
 * only once a page is shown, "env NAME=VALUE" or "unset NAME", ended by an empty line. Nothing is
 * shown before that. The end of the input before it ends the viewer quietly.
 */
final class Spare
{
    private Spare() {}

    /** The arguments handed over; the handed variables are set in Viewer. */
    static String[] waitForPage()
    {
        // Where this runtime needs ours patched in, or has no display, a viewer started
        // cold does what must be done and says what it must say.
        if (!Main.hasAppletApi() || GraphicsEnvironment.isHeadless()) {
            System.exit(1);
        }
        warmUp();
        List<String> arguments = new ArrayList<>();
        InputStream in = new FileInputStream(FileDescriptor.in);
        while (true) {
            String line = readLine(in);
            if (line == null) {
                Runtime.getRuntime().halt(0);
            }
            if (line.isEmpty()) {
                break;
            }
            if (line.startsWith("arg ")) {
                arguments.add(line.substring(4));
            } else if (line.startsWith("env ") && line.indexOf('=') > 4) {
                int equals = line.indexOf('=');
                Viewer.handed(line.substring(4, equals), line.substring(equals + 1));
            } else if (line.startsWith("unset ")) {
                Viewer.handed(line.substring(6), null);
            }
        }
        // As a viewer the console starts for an applet: nothing more to read.
        System.setIn(InputStream.nullInputStream());
        return arguments.toArray(new String[0]);
    }

    /** Toolkit, the event queue, fonts and a frame's peer, as the first window needs them. */
    private static void warmUp()
    {
        try {
            Viewer.startEvents();
            EventQueue.invokeAndWait(() -> {
                Frame frame = new Frame();
                frame.setLayout(new BorderLayout());
                frame.add(new Label(" "), BorderLayout.SOUTH);
                frame.add(new Panel(), BorderLayout.CENTER);
                frame.pack(); // the peer is made, never shown
                frame.dispose();
            });
            Toolkit.getDefaultToolkit().sync();
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        } catch (InvocationTargetException | RuntimeException | Error e) {
            // The page shows what fails, as a cold viewer's would.
        }
    }

    /** One line in UTF-8 without its LF, read a byte at a time; null at the end. */
    private static String readLine(InputStream in)
    {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        try {
            for (int b = in.read(); b != '\n'; b = in.read()) {
                if (b < 0) {
                    return null;
                }
                bytes.write(b);
            }
        } catch (IOException e) {
            return null;
        }
        return new String(bytes.toByteArray(), StandardCharsets.UTF_8);
    }
}
