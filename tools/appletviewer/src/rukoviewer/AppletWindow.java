package rukoviewer;

import java.applet.Applet;
import java.applet.AppletContext;
import java.applet.AppletStub;
import java.applet.AudioClip;
import java.awt.BorderLayout;
import java.awt.Component;
import java.awt.Dimension;
import java.awt.EventQueue;
import java.awt.Frame;
import java.awt.GraphicsEnvironment;
import java.awt.Image;
import java.awt.Label;
import java.awt.Panel;
import java.awt.Point;
import java.awt.Rectangle;
import java.awt.Toolkit;
import java.awt.event.WindowAdapter;
import java.awt.event.WindowEvent;
import java.io.IOException;
import java.io.InputStream;
import java.lang.reflect.InvocationTargetException;
import java.net.MalformedURLException;
import java.net.URL;
import java.net.URLClassLoader;
import java.util.ArrayList;
import java.util.Collections;
import java.util.Enumeration;
import java.util.Iterator;
import java.util.List;
import java.util.Objects;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;

/**
 * The window of one applet tag, and the applet's stub and context. The window is made and shown
 * at once; the applet is loaded, initialised, started, stopped and destroyed on threads of its
 * own, so that an applet that never returns leaves every window working.
 */
@SuppressWarnings({"removal", "deprecation"}) // the Applet API is what this program shows
final class AppletWindow extends Frame implements AppletStub, AppletContext
{
    private static final long serialVersionUID = 1L;

    // After a close, how long the applet's own thread may take to stop and destroy it before
    // another thread does; and how long those calls may take before the window counts as closed.
    private static final long OWN_THREAD_MILLIS = 300;
    private static final long STOP_MILLIS = 2000;

    private final transient Viewer.Page page;
    private final transient AppletTag tag;
    private final Label status = new Label(" ");
    private final Panel placeholder = new Panel();
    private final transient ThreadGroup group;
    private transient Thread lifecycle;
    private transient volatile URL codeBase;
    private volatile Applet applet;
    private volatile boolean active;
    private String lastReported;

    // The life cycle; the flags change under `phase`.
    private final transient Object phase = new Object();
    private boolean closing;
    private boolean initCalled;
    private boolean startCalled;
    private boolean finishing;
    private final transient CountDownLatch closeRequested = new CountDownLatch(1);
    private final transient CountDownLatch ended = new CountDownLatch(1);

    AppletWindow(Viewer.Page page, AppletTag tag)
    {
        super("Applet Viewer: " + tag.code());
        this.page = page;
        this.tag = tag;
        group = new ThreadGroup("applet " + tag.code());
        page.windows.add(this);
        setLayout(new BorderLayout());
        add(status, BorderLayout.SOUTH);
        addWindowListener(new WindowAdapter() {
            @Override public void windowClosing(WindowEvent e)
            {
                close();
            }

            @Override public void windowActivated(WindowEvent e)
            {
                focusApplet();
            }
        });
    }

    String className() { return tag.className(); }

    private String label() { return tag.code(); }

    private int size(String name, int fallback)
    {
        int value = tag.size(name);
        if (value > 0) {
            return value;
        }
        String written = tag.attribute(name);
        Viewer.warn(label() + ": " +
                    (written == null ? "no " + name
                                     : name + " \"" + written + "\" is not a positive number") +
                    "; using " + fallback);
        return fallback;
    }

    /** Shows the window at its place (on the event thread), then starts the applet's thread. */
    void open(int index)
    {
        Dimension size = new Dimension(size("width", AppletTag.DEFAULT_WIDTH),
                                       size("height", AppletTag.DEFAULT_HEIGHT));
        placeholder.setPreferredSize(size);
        add(placeholder, BorderLayout.CENTER);
        pack();
        Rectangle screen =
            GraphicsEnvironment.getLocalGraphicsEnvironment().getMaximumWindowBounds();
        // Java's units on this screen are this many physical pixels (sun.java2d.uiScale).
        double scale = getGraphicsConfiguration().getDefaultTransform().getScaleX();
        Point beside = index == 0 ? Viewer.firstPlace(getSize(), screen, scale) : null;
        setLocation(beside != null ? beside : Viewer.place(index, getSize(), screen));
        setVisible(true);
        lifecycle = new Thread(group, () -> live(size), "applet " + label());
        lifecycle.setDaemon(true);
        lifecycle.start();
    }

    /** The applet's own thread: load, init, start; then, once the window closes, stop, destroy. */
    private void live(Dimension size)
    {
        try {
            String problem = load();
            Applet made = applet;
            if (made == null) {
                showFailure(problem);
                return;
            }
            made.setStub(this);
            EventQueue.invokeAndWait(() -> {
                if (!isDisplayable()) {
                    return;
                }
                remove(placeholder);
                made.setPreferredSize(size);
                add(made, BorderLayout.CENTER);
                validate();
                if (isFocused()) {
                    focusApplet();
                }
            });
            synchronized (phase) {
                if (closing) {
                    return;
                }
                initCalled = true;
            }
            try {
                made.init();
            } catch (Throwable t) {
                report("init", t);
                closeRequested.await();
                return;
            }
            EventQueue.invokeLater(this::validate);
            synchronized (phase) {
                if (closing) {
                    return;
                }
                startCalled = true;
                active = true;
            }
            try {
                made.start();
            } catch (Throwable t) {
                report("start", t);
            }
            closeRequested.await();
        } catch (InterruptedException e) {
            // Closed: finish below.
        } catch (InvocationTargetException e) {
            report("load", e.getCause());
        } finally {
            finish();
        }
    }

    /** Stops and destroys the applet, once, as far as it got going. */
    private void finish()
    {
        boolean stop;
        boolean destroy;
        synchronized (phase) {
            if (finishing) {
                return;
            }
            finishing = true;
            stop = startCalled;
            destroy = initCalled;
        }
        try {
            Applet a = applet;
            if (stop) {
                active = false;
                try {
                    a.stop();
                } catch (Throwable t) {
                    report("stop", t);
                }
            }
            if (destroy) {
                try {
                    a.destroy();
                } catch (Throwable t) {
                    report("destroy", t);
                }
            }
        } finally {
            ended.countDown();
        }
    }

    /** Null when the applet was made, else the reason it was not. */
    private String load()
    {
        String name = className();
        try {
            String base = tag.attribute("codebase");
            URL folder = new URL(page.documentBase, ".");
            codeBase =
                base == null || base.isBlank()
                    ? folder
                    : new URL(folder, base.trim().endsWith("/") ? base.trim() : base.trim() + "/");
            List<URL> archives = new ArrayList<>();
            String archive = tag.attribute("archive");
            if (archive != null) {
                for (String jar : archive.split(",")) {
                    if (!jar.isBlank()) {
                        archives.add(new URL(codeBase, jar.trim()));
                    }
                }
            }
            if (!Viewer.isLocal(codeBase) || !archives.stream().allMatch(Viewer::isLocal)) {
                return "load: code base or archive is not local: " + Viewer.NOT_LOCAL;
            }
            URLClassLoader loader = page.loaderFor(codeBase, archives);
            Viewer.loaderCreated(loader.getName(), this);
            Class<?> type = Class.forName(name, true, loader);
            if (!Applet.class.isAssignableFrom(type)) {
                return "load: " + name +
                    " is not an applet (it does not extend java.applet.Applet)";
            }
            applet = (Applet)type.getConstructor().newInstance();
            return null;
        } catch (MalformedURLException e) {
            return "load: bad codebase or archive: " + e.getMessage();
        } catch (ClassNotFoundException e) {
            return "load: class " + name + " not found in " + Viewer.shown(codeBase);
        } catch (NoSuchMethodException e) {
            return "load: " + name + " has no public constructor without arguments";
        } catch (InvocationTargetException e) {
            return "load: " + name + " could not be created: " + e.getCause();
        } catch (ExceptionInInitializerError e) {
            return "load: " + name + " could not be initialised: " + e.getCause();
        } catch (LinkageError | ReflectiveOperationException | SecurityException e) {
            return "load: " + name + ": " + e;
        }
    }

    private void showFailure(String message)
    {
        EventQueue.invokeLater(() -> status.setText(message));
        Viewer.warn(label() + ": " + message);
    }

    /**
     * An exception from the applet: one line in the status line and on stderr; the window stays.
     */
    void report(String phase, Throwable t)
    {
        String message = (phase == null ? "" : phase + ": ") + t;
        EventQueue.invokeLater(() -> status.setText(message));
        synchronized (this) {
            if (Objects.equals(message, lastReported)) {
                return;
            }
            lastReported = message;
        }
        Viewer.warn(label() + ": " + message);
    }

    /** Keys go to the applet, unless a component of its own already has them. */
    private void focusApplet()
    {
        Applet a = applet;
        if (a == null || a.getParent() != this) {
            return;
        }
        Component owner = getFocusOwner();
        for (Component c = owner; c != null; c = c.getParent()) {
            if (c == a) {
                return;
            }
        }
        a.requestFocusInWindow();
    }

    /**
     * Closes the window at once; the applet is stopped and destroyed on its own thread, or on
     * another one when its own is still busy, and the window counts as closed when that is done
     * or has taken too long.
     */
    private void close()
    {
        synchronized (phase) {
            if (closing) {
                return;
            }
            closing = true;
        }
        active = false;
        page.windows.remove(this);
        dispose();
        closeRequested.countDown();
        Thread closer = new Thread(group, () -> {
            try {
                if (!ended.await(OWN_THREAD_MILLIS, TimeUnit.MILLISECONDS)) {
                    Thread stopper = new Thread(group, this::finish, "stop " + label());
                    stopper.setDaemon(true);
                    stopper.start();
                    lifecycle.interrupt();
                    ended.await(STOP_MILLIS, TimeUnit.MILLISECONDS);
                }
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            } finally {
                Viewer.closed(this);
            }
        }, "close " + label());
        closer.setDaemon(true);
        closer.start();
    }

    // AppletStub

    @Override public boolean isActive() { return active; }

    @Override public URL getDocumentBase() { return page.documentBase; }

    @Override public URL getCodeBase() { return codeBase; }

    @Override public String getParameter(String name)
    {
        return name == null ? null : tag.parameter(name);
    }

    @Override public AppletContext getAppletContext() { return this; }

    @Override public void appletResize(int width, int height)
    {
        EventQueue.invokeLater(() -> {
            if (applet != null) {
                applet.setPreferredSize(new Dimension(width, height));
                pack();
            }
        });
    }

    // AppletContext

    @Override public AudioClip getAudioClip(URL url) { return Applet.newAudioClip(url); }

    @Override public Image getImage(URL url) { return Toolkit.getDefaultToolkit().getImage(url); }

    @Override public Applet getApplet(String name)
    {
        if (name == null) {
            return null;
        }
        for (AppletWindow w : List.copyOf(page.windows)) {
            String own = w.tag.attribute("name");
            if (w.applet != null && own != null && own.equalsIgnoreCase(name)) {
                return w.applet;
            }
        }
        return null;
    }

    @Override public Enumeration<Applet> getApplets()
    {
        List<Applet> applets = new ArrayList<>();
        for (AppletWindow w : List.copyOf(page.windows)) {
            if (w.applet != null) {
                applets.add(w.applet);
            }
        }
        return Collections.enumeration(applets);
    }

    // There is no browser to show documents in.
    @Override public void showDocument(URL url) {}

    @Override public void showDocument(URL url, String target) {}

    @Override public void showStatus(String text)
    {
        EventQueue.invokeLater(() -> status.setText(text == null || text.isEmpty() ? " " : text));
    }

    @Override public void setStream(String key, InputStream stream) throws IOException
    {
        synchronized (page.streams) {
            if (stream == null) {
                page.streams.remove(key);
            } else {
                page.streams.put(key, stream);
            }
        }
    }

    @Override public InputStream getStream(String key)
    {
        synchronized (page.streams) {
            return page.streams.get(key);
        }
    }

    @Override public Iterator<String> getStreamKeys()
    {
        synchronized (page.streams) {
            return List.copyOf(page.streams.keySet()).iterator();
        }
    }
}
