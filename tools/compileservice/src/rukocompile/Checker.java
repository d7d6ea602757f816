package rukocompile;

import java.io.ByteArrayOutputStream;
import java.io.Writer;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.net.URI;
import java.net.URISyntaxException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.Locale;
import java.util.concurrent.CountDownLatch;
import javax.tools.Diagnostic;
import javax.tools.DiagnosticCollector;
import javax.tools.JavaCompiler;
import javax.tools.JavaFileObject;
import javax.tools.SimpleJavaFileObject;
import javax.tools.StandardJavaFileManager;

/**
 * Checks texts as javac would compile them, parse and attribution only, on a
 * thread of its own at the lowest priority. Only the newest waiting request is
 * kept; nothing is printed and nothing is written.
 */
final class Checker implements Runnable {
    /** One text to check, as the editor sent it. */
    static final class Request {
        final String id;
        final String fileName;
        final String text;
        final List<String> options;

        Request(String id, String fileName, String text, List<String> options) {
            this.id = id;
            this.fileName = fileName;
            this.text = text;
            this.options = options;
        }
    }

    private final JavaCompiler compiler;
    private final Service service;
    private final Object lock = new Object();
    private Request waiting; // guarded by lock
    private StandardJavaFileManager files; // the check thread's own
    private Method analyze;
    private volatile String threadId;
    private final CountDownLatch started = new CountDownLatch(1);

    Checker(JavaCompiler compiler, Service service) {
        this.compiler = compiler;
        this.service = service;
    }

    /** Starts the check thread; its native id, or null where none can be known. */
    String begin() {
        Thread thread = new Thread(this, "check");
        thread.setDaemon(true);
        thread.setPriority(Thread.MIN_PRIORITY);
        thread.start();
        try {
            started.await();
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
        return threadId;
    }

    /** Queues a check; the one that waited before it is answered as not made. */
    void ask(Request request) {
        Request dropped;
        synchronized (lock) {
            dropped = waiting;
            waiting = request;
            lock.notifyAll();
        }
        if (dropped != null)
            service.answer("skipped " + dropped.id, null);
    }

    @Override
    public void run() {
        threadId = nativeThreadId();
        started.countDown();
        warmUp();
        while (true) {
            Request request;
            synchronized (lock) {
                while (waiting == null) {
                    try {
                        lock.wait();
                    } catch (InterruptedException e) {
                        return;
                    }
                }
                request = waiting;
                waiting = null;
            }
            ByteArrayOutputStream answer = new ByteArrayOutputStream();
            int count = check(request, answer);
            if (count < 0)
                service.answer("skipped " + request.id, null);
            else
                service.answer("checked " + request.id + " " + count + " " + answer.size(), answer);
        }
    }

    /** The number of findings written to `answer`; -1 when the text could not be checked. */
    private int check(Request request, ByteArrayOutputStream answer) {
        try {
            if (files == null)
                files = compiler.getStandardFileManager(null, Locale.getDefault(), null);
            JavaFileObject source = new Text(request.fileName, request.text);
            List<String> options = new ArrayList<String>(request.options);
            // No annotation processor runs and nothing is generated, here or elsewhere.
            if (!options.contains("-proc:none"))
                options.add("-proc:none");
            if (!options.contains("-implicit:none"))
                options.add("-implicit:none");
            DiagnosticCollector<JavaFileObject> diagnostics = new DiagnosticCollector<JavaFileObject>();
            JavaCompiler.CompilationTask task = compiler.getTask(new Discard(), files, diagnostics, options, null,
                                                                 Collections.singletonList(source));
            if (analyze == null) {
                // Through the task's own loader: on JDK 8 the compiler lives in tools.jar,
                // out of this class's sight.
                Class<?> type = Class.forName("com.sun.source.util.JavacTask", false,
                                              task.getClass().getClassLoader());
                analyze = type.getMethod("analyze");
            }
            analyze.invoke(task);
            Messages messages = new Messages(task);
            int count = 0;
            for (Diagnostic<? extends JavaFileObject> d : diagnostics.getDiagnostics()) {
                if (d.getSource() != source)
                    continue; // another file of the folder: not this text's
                String kind;
                switch (d.getKind()) {
                case ERROR:
                    kind = "error";
                    break;
                case WARNING:
                case MANDATORY_WARNING:
                    kind = "warning";
                    break;
                default:
                    continue;
                }
                write(answer, kind, d, messages.of(d), request.text);
                count++;
            }
            return count;
        } catch (InvocationTargetException e) {
            return -1; // javac failed on this text, or ran out of stack or memory
        } catch (Throwable e) {
            return -1; // options javac refuses, no JavacTask, no memory
        }
    }

    private static void write(ByteArrayOutputStream answer, String kind, Diagnostic<?> d, String words,
                              String text) {
        int length = text.length();
        // javac's line is that of its preferred place, which may lie after the start.
        long place = d.getPosition();
        long start = d.getStartPosition();
        if (place == Diagnostic.NOPOS)
            place = start;
        if (place == Diagnostic.NOPOS)
            place = d.getLineNumber() > 0 ? offsetOf(text, d.getLineNumber()) : 0;
        if (start == Diagnostic.NOPOS)
            start = place;
        place = Math.max(0, Math.min(place, length));
        start = Math.max(0, Math.min(start, length));
        long end = d.getEndPosition();
        end = end == Diagnostic.NOPOS ? start : Math.max(start, Math.min(end, length));
        // Lines end as javac ends them; columns count UTF-16 units, a tab as one.
        long line = 1;
        int lineStart = 0;
        for (int i = 0; i < place; i++) {
            char c = text.charAt(i);
            if (c == '\n' || (c == '\r' && (i + 1 >= length || text.charAt(i + 1) != '\n'))) {
                line++;
                lineStart = i + 1;
            }
        }
        long column = place - lineStart + 1;
        byte[] message = words.getBytes(StandardCharsets.UTF_8);
        String head = kind + " " + start + " " + end + " " + line + " " + column + " " + message.length + "\n";
        byte[] bytes = head.getBytes(StandardCharsets.US_ASCII);
        answer.write(bytes, 0, bytes.length);
        answer.write(message, 0, message.length);
        answer.write('\n');
    }

    /** The offset where a 1-based line starts in `text`. */
    private static long offsetOf(String text, long line) {
        int pos = 0;
        for (long l = 1; l < line && pos < text.length(); pos++) {
            char c = text.charAt(pos);
            if (c == '\n' || (c == '\r' && (pos + 1 >= text.length() || text.charAt(pos + 1) != '\n')))
                l++;
        }
        return pos;
    }

    /**
     * javac's messages in the words it prints: its own formatter names classes as
     * briefly as they stay clear ("String", where a diagnostic's own message says
     * "java.lang.String"). Reached through javac's internals, which the jar's
     * manifest opens on JDK 9 and later; the diagnostic's own message where they
     * cannot be reached.
     */
    private static final class Messages {
        private Object formatter;
        private Method format;
        private Method formatMessage;

        Messages(Object task) {
            try {
                ClassLoader loader = task.getClass().getClassLoader();
                Class<?> basicTask = Class.forName("com.sun.tools.javac.api.BasicJavacTask", false, loader);
                Class<?> context = Class.forName("com.sun.tools.javac.util.Context", false, loader);
                Class<?> log = Class.forName("com.sun.tools.javac.util.Log", false, loader);
                Class<?> type = Class.forName("com.sun.tools.javac.api.DiagnosticFormatter", false, loader);
                Object logOfTask = log.getMethod("instance", context)
                                       .invoke(null, basicTask.getMethod("getContext").invoke(task));
                formatter = log.getMethod("getDiagnosticFormatter").invoke(logOfTask);
                format = type.getMethod("format", Diagnostic.class, Locale.class);
                formatMessage = type.getMethod("formatMessage", Diagnostic.class, Locale.class);
            } catch (Throwable e) {
                formatter = null;
            }
        }

        String of(Diagnostic<?> d) {
            Locale locale = Locale.getDefault();
            if (formatter != null) {
                try {
                    Object inner = d;
                    // What a listener is given wraps javac's own diagnostic.
                    if (d.getClass().getName().endsWith("DiagnosticSourceUnwrapper"))
                        inner = d.getClass().getField("d").get(d);
                    // The whole print first: it numbers the type variables of this
                    // diagnostic alone ("E", not "E#2"), as javac's print does.
                    format.invoke(formatter, inner, locale);
                    return lintPrefix(inner) + formatMessage.invoke(formatter, inner, locale);
                } catch (Throwable e) {
                    // As the diagnostic says it, then.
                }
            }
            return d.getMessage(locale);
        }

        /** "[rawtypes] " and the like, as javac prints before a lint warning. */
        private static String lintPrefix(Object diagnostic) {
            try {
                Object category = diagnostic.getClass().getMethod("getLintCategory").invoke(diagnostic);
                if (category == null)
                    return "";
                return "[" + category.getClass().getField("option").get(category) + "] ";
            } catch (ReflectiveOperationException e) {
                return "";
            } catch (RuntimeException e) {
                return "";
            }
        }
    }

    /** The thread's id as the kernel knows it, from /proc; null elsewhere. */
    private static String nativeThreadId() {
        try {
            Path link = Files.readSymbolicLink(Paths.get("/proc/thread-self"));
            String tid = link.getFileName().toString();
            return tid.matches("[0-9]+") ? tid : null;
        } catch (Exception e) {
            return null;
        }
    }

    /** Runs the check's paths once, so that the first real check is quick. */
    private void warmUp() {
        List<String> options = new ArrayList<String>();
        options.add("-classpath");
        options.add(System.getProperty("java.io.tmpdir"));
        options.add("-sourcepath");
        options.add("");
        check(new Request("warm", "Warm.java",
                          "public class Warm extends java.awt.Panel {\n"
                          + "    int n = \"\".length();\n"
                          + "    public void paint(java.awt.Graphics g) { g.drawString(\"\" + n, 0, 0); }\n"
                          + "}\n",
                          options),
              new ByteArrayOutputStream());
    }

    /** The text of the editor's box, as javac reads a source file: in memory only. */
    private static final class Text extends SimpleJavaFileObject {
        private final String text;

        Text(String fileName, String text) throws URISyntaxException {
            // javac judges the public class by the name's last part alone.
            super(new URI("memory", null, "/" + lastPart(fileName), null), Kind.SOURCE);
            this.text = text;
        }

        private static String lastPart(String fileName) {
            int slash = Math.max(fileName.lastIndexOf('/'), fileName.lastIndexOf('\\'));
            return fileName.substring(slash + 1);
        }

        @Override
        public CharSequence getCharContent(boolean ignoreEncodingErrors) {
            return text;
        }
    }

    /** Where javac would print besides the diagnostics: nowhere. */
    private static final class Discard extends Writer {
        @Override
        public void write(char[] buffer, int offset, int length) {
        }

        @Override
        public void flush() {
        }

        @Override
        public void close() {
        }
    }
}
