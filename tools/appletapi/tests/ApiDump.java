import java.lang.annotation.Annotation;
import java.lang.reflect.AnnotatedElement;
import java.lang.reflect.Constructor;
import java.lang.reflect.Executable;
import java.lang.reflect.Field;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.lang.reflect.Type;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import java.util.stream.Collectors;

/**
 * Prints the public and protected API of the Applet classes this runtime has, one sorted line
 * per member. Run once plainly and once with our classes patched into java.desktop: the two
 * listings must be equal. The argument is where every class must come from ("jrt:" for the
 * JDK's own, "jar:" for ours). Exits 77 where this runtime has no Applet API to list.
 */
public final class ApiDump
{
    private ApiDump() {}

    private static final String[] CLASSES = {
        "java.applet.Applet",       "java.applet.AppletContext", "java.applet.AppletStub",
        "java.applet.AudioClip",    "javax.swing.JApplet",
    };

    public static void main(String[] args) throws Exception
    {
        String origin = args.length > 0 ? args[0] : "";
        List<String> lines = new ArrayList<>();
        List<Class<?>> todo = new ArrayList<>();
        for (String name : CLASSES) {
            try {
                todo.add(Class.forName(name));
            } catch (ClassNotFoundException e) {
                System.out.println("SKIP: this runtime has no " + name);
                System.exit(77);
            }
        }
        for (int i = 0; i < todo.size(); i++) {
            Class<?> c = todo.get(i);
            String file = c.getName().replaceFirst(".*\\.", "") + ".class";
            String from = String.valueOf(c.getResource(file));
            if (!from.startsWith(origin)) {
                System.err.println("FAIL: " + c.getName() + " comes from " + from + ", not " +
                                   origin);
                System.exit(1);
            }
            lines.add(describe(c));
            for (Class<?> nested : c.getDeclaredClasses()) {
                if (visible(nested.getModifiers())) {
                    todo.add(nested);
                }
            }
            for (Field f : c.getDeclaredFields()) {
                if (visible(f.getModifiers())) {
                    lines.add(c.getName() + " field " + marks(f) + mods(f.getModifiers()) +
                              f.getGenericType().getTypeName() + " " + f.getName());
                }
            }
            for (Constructor<?> k : c.getDeclaredConstructors()) {
                if (visible(k.getModifiers())) {
                    lines.add(c.getName() + " constructor " + executable(k, "<init>"));
                }
            }
            for (Method m : c.getDeclaredMethods()) {
                if (visible(m.getModifiers()) && !m.isSynthetic() && !m.isBridge()) {
                    lines.add(c.getName() + " method " + (m.isDefault() ? "default " : "") +
                              m.getGenericReturnType().getTypeName() + " " +
                              executable(m, m.getName()));
                }
            }
        }
        Collections.sort(lines);
        lines.forEach(System.out::println);
    }

    private static boolean visible(int modifiers)
    {
        return Modifier.isPublic(modifiers) || Modifier.isProtected(modifiers);
    }

    private static String mods(int modifiers)
    {
        String s = Modifier.toString(modifiers);
        return s.isEmpty() ? "" : s + " ";
    }

    private static String marks(AnnotatedElement e)
    {
        List<String> names = new ArrayList<>();
        for (Annotation a : e.getDeclaredAnnotations()) {
            names.add(annotation(a));
        }
        Collections.sort(names);
        return names.isEmpty() ? "" : String.join(" ", names) + " ";
    }

    // Element by element in name order: toString keeps the order of the class file.
    private static String annotation(Annotation a)
    {
        List<String> elements = new ArrayList<>();
        for (Method m : a.annotationType().getDeclaredMethods()) {
            try {
                Object v = m.invoke(a);
                elements.add(m.getName() + "=" +
                             (v instanceof Object[] ? Arrays.toString((Object[])v)
                                                    : String.valueOf(v)));
            } catch (ReflectiveOperationException e) {
                throw new IllegalStateException(e);
            }
        }
        Collections.sort(elements);
        return "@" + a.annotationType().getName() + elements;
    }

    private static String describe(Class<?> c)
    {
        Type superType = c.getGenericSuperclass();
        return c.getName() + " type " + marks(c) + mods(c.getModifiers()) +
            (c.isInterface() ? "interface " : "class ") + c.getName() +
            (superType == null ? "" : " extends " + superType.getTypeName()) + " implements " +
            Arrays.stream(c.getGenericInterfaces())
                .map(Type::getTypeName)
                .collect(Collectors.toList());
    }

    private static String executable(Executable e, String name)
    {
        return marks(e) + mods(e.getModifiers()) + name + "(" +
            Arrays.stream(e.getGenericParameterTypes())
                .map(Type::getTypeName)
                .collect(Collectors.joining(", ")) +
            ")" + (e.isVarArgs() ? " varargs" : "") + " throws " +
            Arrays.stream(e.getGenericExceptionTypes())
                .map(Type::getTypeName)
                .collect(Collectors.joining(", "));
    }
}
