package javax.swing;

import java.applet.Applet;
import java.awt.AWTEvent;
import java.awt.BorderLayout;
import java.awt.Component;
import java.awt.Container;
import java.awt.Graphics;
import java.awt.HeadlessException;
import java.awt.LayoutManager;
import java.awt.dnd.DropTarget;
import java.awt.dnd.DropTargetAdapter;
import java.awt.dnd.DropTargetDropEvent;
import java.beans.BeanProperty;
import java.beans.JavaBean;
import javax.accessibility.Accessible;
import javax.accessibility.AccessibleContext;
import javax.swing.plaf.UIResource;

/**
 * An applet for Swing: its only child is a JRootPane, and add, remove and setLayout go to the
 * root pane's content pane (while rootPaneCheckingEnabled is true, as it is after construction).
 */
@JavaBean(defaultProperty = "JMenuBar", description = "Swing's Applet subclass.")
@SwingContainer(delegate = "getContentPane")
@Deprecated(since = "9", forRemoval = true)
@SuppressWarnings("removal")
public class JApplet extends Applet
    implements Accessible, RootPaneContainer, TransferHandler.HasGetTransferHandler
{
    private static final long serialVersionUID = 1L;

    /** The one child of the applet, which holds the menu bar, content, layered and glass panes. */
    protected JRootPane rootPane;

    /** While true, add and setLayout go to the content pane. */
    protected boolean rootPaneCheckingEnabled = false;

    private TransferHandler transferHandler;

    protected AccessibleContext accessibleContext = null;

    /** Builds the root pane; the locale is Swing's default one. */
    public JApplet() throws HeadlessException
    {
        super();
        setLocale(JComponent.getDefaultLocale());
        setLayout(new BorderLayout());
        setRootPane(createRootPane());
        setRootPaneCheckingEnabled(true);
        // Tab moves through the Swing components inside, in their order on the screen.
        setFocusTraversalPolicyProvider(true);
        setFocusTraversalPolicy(new LayoutFocusTraversalPolicy());
        enableEvents(AWTEvent.KEY_EVENT_MASK);
    }

    /** The root pane the constructor installs. */
    protected JRootPane createRootPane()
    {
        JRootPane pane = new JRootPane();
        pane.setOpaque(true);
        return pane;
    }

    /** Drops onto the applet go to the transfer handler; null turns them off. */
    @BeanProperty(hidden = true, description = "Mechanism for transfer of data into the component")
    public void setTransferHandler(TransferHandler newHandler)
    {
        TransferHandler old = transferHandler;
        transferHandler = newHandler;
        if (!Boolean.getBoolean("suppressSwingDropSupport")) {
            DropTarget current = getDropTarget();
            if (current == null || current instanceof UIResource) {
                setDropTarget(newHandler == null ? null : new HandlerDropTarget());
            }
        }
        firePropertyChange("transferHandler", old, newHandler);
    }

    public TransferHandler getTransferHandler() { return transferHandler; }

    /** Paints without clearing first: the root pane covers the whole applet. */
    @Override public void update(Graphics g) { paint(g); }

    @BeanProperty(bound = false, hidden = true,
                  description = "The menubar for accessing pulldown menus from this applet.")
    public void setJMenuBar(JMenuBar menuBar) { getRootPane().setJMenuBar(menuBar); }

    public JMenuBar getJMenuBar() { return getRootPane().getJMenuBar(); }

    protected boolean isRootPaneCheckingEnabled() { return rootPaneCheckingEnabled; }

    @BeanProperty(hidden = true,
                  description = "Whether the add and setLayout methods are forwarded")
    protected void setRootPaneCheckingEnabled(boolean enabled)
    {
        rootPaneCheckingEnabled = enabled;
    }

    /** Children go to the content pane while root pane checking is on. */
    @Override protected void addImpl(Component comp, Object constraints, int index)
    {
        if (isRootPaneCheckingEnabled()) {
            getContentPane().add(comp, constraints, index);
        } else {
            super.addImpl(comp, constraints, index);
        }
    }

    /** Removes the root pane itself, or else a child of the content pane. */
    @Override public void remove(Component comp)
    {
        if (comp == rootPane) {
            super.remove(comp);
        } else {
            getContentPane().remove(comp);
        }
    }

    @Override public void setLayout(LayoutManager manager)
    {
        if (isRootPaneCheckingEnabled()) {
            getContentPane().setLayout(manager);
        } else {
            super.setLayout(manager);
        }
    }

    @BeanProperty(bound = false, hidden = true,
                  description = "the RootPane object for this applet.")
    public JRootPane getRootPane() { return rootPane; }

    /** Puts root in place of the root pane; called by the constructor. */
    protected void setRootPane(JRootPane root)
    {
        if (rootPane != null) {
            remove(rootPane);
        }
        rootPane = root;
        if (rootPane != null) {
            boolean checking = isRootPaneCheckingEnabled();
            try {
                setRootPaneCheckingEnabled(false);
                add(rootPane, BorderLayout.CENTER);
            } finally {
                setRootPaneCheckingEnabled(checking);
            }
        }
    }

    public Container getContentPane() { return getRootPane().getContentPane(); }

    @BeanProperty(bound = false, hidden = true,
                  description =
                      "The client area of the applet where child components are normally inserted.")
    public void setContentPane(Container contentPane) { getRootPane().setContentPane(contentPane); }

    public JLayeredPane getLayeredPane() { return getRootPane().getLayeredPane(); }

    @BeanProperty(bound = false, hidden = true,
                  description = "The pane which holds the various applet layers.")
    public void setLayeredPane(JLayeredPane layeredPane)
    {
        getRootPane().setLayeredPane(layeredPane);
    }

    public Component getGlassPane() { return getRootPane().getGlassPane(); }

    @BeanProperty(bound = false, hidden = true,
                  description = "A transparent pane used for menu rendering.")
    public void setGlassPane(Component glassPane) { getRootPane().setGlassPane(glassPane); }

    /** A graphics context, or null while the applet is not displayable. */
    @BeanProperty(bound = false)
    @Override public Graphics getGraphics() { return super.getGraphics(); }

    @Override public void repaint(long time, int x, int y, int width, int height)
    {
        super.repaint(time, x, y, width, height);
    }

    @Override protected String paramString()
    {
        return super.paramString() + ",rootPane=" + (rootPane != null ? rootPane.toString() : "") +
            ",rootPaneCheckingEnabled=" + rootPaneCheckingEnabled;
    }

    @Override public AccessibleContext getAccessibleContext()
    {
        if (accessibleContext == null) {
            accessibleContext = new AccessibleJApplet();
        }
        return accessibleContext;
    }

    /** Accessibility of a Swing applet. */
    protected class AccessibleJApplet extends AccessibleApplet
    {
        private static final long serialVersionUID = 1L;

        protected AccessibleJApplet() {}
    }

    /** Hands a drop to the transfer handler, as Swing components do. */
    private final class HandlerDropTarget extends DropTarget implements UIResource
    {
        private static final long serialVersionUID = 1L;

        HandlerDropTarget()
        {
            super(JApplet.this, new DropTargetAdapter() {
                @Override public void drop(DropTargetDropEvent e)
                {
                    TransferHandler handler = transferHandler;
                    TransferHandler.TransferSupport support =
                        new TransferHandler.TransferSupport(JApplet.this, e.getTransferable());
                    if (handler == null || !handler.canImport(support)) {
                        e.rejectDrop();
                        return;
                    }
                    e.acceptDrop(e.getDropAction());
                    e.dropComplete(handler.importData(support));
                }
            });
        }
    }
}
