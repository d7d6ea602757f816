package rukocompile;

import java.io.BufferedInputStream;
import java.io.BufferedOutputStream;
import java.io.ByteArrayOutputStream;
import java.io.EOFException;
import java.io.File;
import java.io.FileDescriptor;
import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.io.PrintStream;
import java.io.Writer;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.ThreadFactory;
import javax.tools.JavaCompiler;
import javax.tools.ToolProvider;

/**
 * Keeps the JDK's compiler loaded and compiles what the editor asks for, as the
 * javac launcher of the same JDK would, run in this process's working folder; and
 * checks texts as typed, with javac's parse and attribution only.
 *
 * <p>Every field below is its UTF-8 byte count on a line, then the bytes and a line
 * feed. Requests on standard input:
 * <ul>
 * <li>"compile ID ENVS ARGS", then ENVS fields "NAME=VALUE" (CLASSPATH,
 * JDK_JAVAC_OPTIONS, as the launcher would find them) and ARGS fields (javac's
 * arguments).
 * <li>"check ID N", then N fields: the file name (its last part names the text's
 * public class), the text, then javac's options (give -classpath and -sourcepath:
 * nothing of this process's own is used). Nothing is written anywhere.
 * </ul>
 * Answers on standard output, whole lines of ASCII:
 * <ul>
 * <li>"checker TID": the native id of the thread that checks, so that the editor
 * can lower its priority (Linux; missing where it cannot be known); then "ready",
 * once warm.
 * <li>"done ID STATUS BYTES" and the bytes javac printed, or "fallback ID" when the
 * launcher's behaviour cannot be reproduced here.
 * <li>"checked ID COUNT BYTES" and BYTES bytes holding COUNT findings, each a line
 * "KIND START END LINE COLUMN LENGTH" (KIND "error" or "warning"; START and END
 * UTF-16 offsets into the text, END excluded; LINE and COLUMN from 1) then LENGTH
 * bytes of javac's message in this process's locale and a line feed; or "skipped ID"
 * for a check not made (a newer one came while it waited, or it could not be made).
 * </ul>
 * Compiles never wait behind checks: each kind has a thread of its own, checks the
 * lowest priority, and only the newest waiting check is kept. The service ends when
 * its input closes.
 */
public final class Service {
    private static final int MAX_FIELD_BYTES = 16 << 20;
    private static final int MAX_FIELDS = 100000;

    private final JavaCompiler compiler;
    private final String home;
    private final boolean readsOptionsVariable;
    private final OutputStream out;
    private final Checker checker;
    private final ExecutorService compiles;

    private Service(JavaCompiler compiler, String home, OutputStream out) {
        this.compiler = compiler;
        this.home = home;
        this.out = out;
        // JDK 8 (its version is "1.8.0_...") has a javac that reads no JDK_JAVAC_OPTIONS.
        this.readsOptionsVariable = !System.getProperty("java.version", "").startsWith("1.");
        this.checker = new Checker(compiler, this);
        this.compiles = Executors.newSingleThreadExecutor(new ThreadFactory() {
            @Override
            public Thread newThread(Runnable r) {
                Thread t = new Thread(r, "compile");
                t.setDaemon(true);
                return t;
            }
        });
    }

    public static void main(String[] args) throws IOException {
        InputStream in = new BufferedInputStream(new FileInputStream(FileDescriptor.in));
        OutputStream out = new BufferedOutputStream(new FileOutputStream(FileDescriptor.out));
        // Standard output carries the answers alone: whatever else prints goes aside.
        System.setOut(System.err);
        JavaCompiler compiler = ToolProvider.getSystemJavaCompiler();
        if (compiler == null || args.length != 1) {
            writeLine(out, "unavailable");
            out.flush();
            return;
        }
        Service service = new Service(compiler, args[0], out);
        String thread = service.checker.begin();
        if (thread != null)
            service.answer("checker " + thread, null);
        service.warmUp();
        service.answer("ready", null);
        try {
            service.serve(in);
        } finally {
            // A compile or check under way is of no use to anyone now.
            System.exit(0);
        }
    }

    /** Writes one answer whole: a line, then the bytes that belong to it. */
    void answer(String line, ByteArrayOutputStream bytes) {
        synchronized (out) {
            try {
                writeLine(out, line);
                if (bytes != null)
                    bytes.writeTo(out);
                out.flush();
            } catch (IOException e) {
                // The editor is gone; the input's end ends the service.
            }
        }
    }

    private void serve(InputStream in) throws IOException {
        while (true) {
            String header;
            try {
                header = readLine(in);
            } catch (EOFException e) {
                return; // the editor is gone
            }
            if (header == null)
                return;
            String[] words = header.split(" ");
            if (words.length == 3 && words[0].equals("check")) {
                final String id = words[1];
                int count = Integer.parseInt(words[2]);
                if (count < 2 || count > MAX_FIELDS)
                    return;
                String fileName = readField(in);
                String text = readField(in);
                List<String> options = new ArrayList<String>();
                for (int i = 2; i < count; i++)
                    options.add(readField(in));
                checker.ask(new Checker.Request(id, fileName, text, options));
                continue;
            }
            if (words.length != 4 || !words[0].equals("compile"))
                return; // not a request: nothing after it can be trusted
            final String id = words[1];
            int envs = Integer.parseInt(words[2]);
            int count = Integer.parseInt(words[3]);
            if (envs < 0 || count < 0 || envs + count > MAX_FIELDS)
                return;
            final Map<String, String> environment = new HashMap<String, String>();
            for (int i = 0; i < envs; i++) {
                String field = readField(in);
                int equals = field.indexOf('=');
                if (equals > 0)
                    environment.put(field.substring(0, equals), field.substring(equals + 1));
            }
            final List<String> arguments = new ArrayList<String>();
            for (int i = 0; i < count; i++)
                arguments.add(readField(in));
            compiles.execute(new Runnable() {
                @Override
                public void run() {
                    ByteArrayOutputStream printed = new ByteArrayOutputStream();
                    Integer status = compile(environment, arguments, printed);
                    if (status == null)
                        answer("fallback " + id, null);
                    else
                        answer("done " + id + " " + status + " " + printed.size(), printed);
                }
            });
        }
    }

    /** javac's exit status, with all it printed in `printed`; null when it cannot be done here. */
    private Integer compile(Map<String, String> environment, List<String> arguments,
                            ByteArrayOutputStream printed) {
        List<String> words = new ArrayList<String>();
        if (readsOptionsVariable) {
            String options = environment.get("JDK_JAVAC_OPTIONS");
            if (options != null && !options.trim().isEmpty() && !optionWords(options, words))
                return null; // javac's own message about the quote is the launcher's
        }
        words.addAll(arguments);
        // What the launcher tells javac: its class path is CLASSPATH, else the
        // current folder; never this service's own.
        String classPath = environment.get("CLASSPATH");
        PrintStream oldOut = System.out;
        PrintStream oldErr = System.err;
        Map<String, String> saved = new HashMap<String, String>();
        saved.put("env.class.path", System.getProperty("env.class.path"));
        saved.put("application.home", System.getProperty("application.home"));
        // An annotation processor's prints belong to the output too, in order.
        PrintStream capture = new PrintStream(printed, true);
        try {
            setProperty("env.class.path", classPath);
            setProperty("application.home", home);
            System.setOut(capture);
            System.setErr(capture);
            return compiler.run(null, capture, capture, words.toArray(new String[0]));
        } catch (Throwable t) {
            // Out of memory or stack, a processor that failed here: javac's own
            // process decides.
            return null;
        } finally {
            System.setOut(oldOut);
            System.setErr(oldErr);
            capture.flush();
            for (Map.Entry<String, String> e : saved.entrySet())
                setProperty(e.getKey(), e.getValue());
        }
    }

    private static void setProperty(String name, String value) {
        if (value == null)
            System.clearProperty(name);
        else
            System.setProperty(name, value);
    }

    /**
     * The words of JDK_JAVAC_OPTIONS as javac splits them: white space separates
     * them, single or double quotes group, and leading white space makes an empty
     * first word. False for an unmatched quote.
     */
    static boolean optionWords(String in, List<String> words) {
        final char none = 0;
        StringBuilder word = new StringBuilder();
        char quote = none;
        int pos = 0;
        int length = in.length();
        loop:
        while (pos < length) {
            char c = in.charAt(pos);
            switch (c) {
            case '"':
            case '\'':
                if (quote == none)
                    quote = c;
                else if (quote == c)
                    quote = none;
                else
                    word.append(c);
                pos++;
                break;
            case '\f':
            case '\n':
            case '\r':
            case '\t':
            case ' ':
                if (quote == none) {
                    words.add(word.toString());
                    word.setLength(0);
                    while (c == '\f' || c == '\n' || c == '\r' || c == '\t' || c == ' ') {
                        pos++;
                        if (pos >= length)
                            break loop;
                        c = in.charAt(pos);
                    }
                    break;
                }
                word.append(c);
                pos++;
                break;
            default:
                word.append(c);
                pos++;
            }
        }
        if (word.length() != 0)
            words.add(word.toString());
        return quote == none;
    }

    /** Loads and runs the compiler's paths once, so that the first real compile is quick. */
    private void warmUp() {
        File folder = null;
        try {
            folder = File.createTempFile("rukocompile", "");
            if (!folder.delete() || !folder.mkdir())
                return;
            File source = new File(folder, "Warm.java");
            Writer writer = new java.io.OutputStreamWriter(new FileOutputStream(source), StandardCharsets.UTF_8);
            try {
                writer.write("public class Warm extends java.awt.Panel {\n"
                             + "    int n = \"\".length();\n"
                             + "    public void paint(java.awt.Graphics g) { g.drawString(\"\" + n, 0, 0); }\n"
                             + "}\n");
            } finally {
                writer.close();
            }
            Map<String, String> environment = new HashMap<String, String>();
            environment.put("CLASSPATH", folder.getPath());
            List<String> arguments = new ArrayList<String>();
            arguments.add("-encoding");
            arguments.add("UTF-8");
            arguments.add("-d");
            arguments.add(folder.getPath());
            arguments.add(source.getPath());
            for (int i = 0; i < 2; i++)
                compile(environment, arguments, new ByteArrayOutputStream());
        } catch (IOException e) {
            // Cold it is, then.
        } finally {
            if (folder != null) {
                File[] files = folder.listFiles();
                if (files != null)
                    for (File f : files)
                        f.delete();
                folder.delete();
            }
        }
    }

    static String readField(InputStream in) throws IOException {
        String length = readLine(in);
        if (length == null)
            throw new EOFException();
        int n = Integer.parseInt(length);
        if (n < 0 || n > MAX_FIELD_BYTES)
            throw new IOException("field too long");
        byte[] bytes = new byte[n];
        int done = 0;
        while (done < n) {
            int r = in.read(bytes, done, n - done);
            if (r < 0)
                throw new EOFException();
            done += r;
        }
        if (in.read() != '\n')
            throw new IOException("field not ended");
        return new String(bytes, StandardCharsets.UTF_8);
    }

    /** One line of ASCII without its line feed; null at the end of the input. */
    static String readLine(InputStream in) throws IOException {
        StringBuilder line = new StringBuilder();
        while (true) {
            int c = in.read();
            if (c < 0)
                return line.length() == 0 ? null : line.toString();
            if (c == '\n')
                return line.toString();
            if (line.length() > 200)
                throw new IOException("line too long");
            line.append((char) c);
        }
    }

    static void writeLine(OutputStream out, String line) throws IOException {
        out.write((line + "\n").getBytes(StandardCharsets.US_ASCII));
    }
}
