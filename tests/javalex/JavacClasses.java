// Prints, for each file named, one line with a class letter for every UTF-16 unit of
// its text, as javac's own scanner splits it: K keyword, L string / char / text block,
// N number, A annotation, C comment, P other token, '.' white space or a control
// character between tokens, also when written as a Unicode escape.
// A file javac's scanner rejects has its line start with '!'.
// With --keywords it prints every word javac's scanner reserves, one a line.
import com.sun.tools.javac.file.JavacFileManager;
import com.sun.tools.javac.parser.Scanner;
import com.sun.tools.javac.parser.ScannerFactory;
import com.sun.tools.javac.parser.Tokens.Token;
import com.sun.tools.javac.parser.Tokens.TokenKind;
import com.sun.tools.javac.util.Context;
import com.sun.tools.javac.util.Log;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

public class JavacClasses {
    static boolean isWord(TokenKind k) {
        return k.name != null && !k.name.isEmpty() && Character.isJavaIdentifierStart(k.name.charAt(0));
    }

    // The character at i as javac reads it, and where the next one starts: a Unicode
    // escape (any number of u) when its backslash follows an even number of
    // backslashes written right before it.
    static int[] read(String text, int i) {
        int backslashes = 0;
        for (int b = i - 1; b >= 0 && text.charAt(b) == '\\'; b--)
            backslashes++;
        if (text.charAt(i) == '\\' && backslashes % 2 == 0 && i + 1 < text.length()
                && text.charAt(i + 1) == 'u') {
            int j = i + 1;
            while (j < text.length() && text.charAt(j) == 'u')
                j++;
            int value = 0;
            for (int k = j; k < j + 4 && value >= 0; k++)
                value = k < text.length() && text.charAt(k) < 128 && Character.digit(text.charAt(k), 16) >= 0
                        ? value * 16 + Character.digit(text.charAt(k), 16) : -1;
            if (value >= 0)
                return new int[] {value, j + 4};
        }
        return new int[] {text.charAt(i), i + 1};
    }

    // Between two tokens: white space and comments.
    static void markGap(String text, int from, int to, char[] classes) {
        for (int i = from; i < to;) {
            int[] c = read(text, i);
            int end = c[1];
            int[] d = end < to ? read(text, end) : new int[] {-1, end};
            if (c[0] == '/' && d[0] == '/') {
                for (end = d[1]; end < to; ) {
                    int[] e = read(text, end);
                    if (e[0] == '\n' || e[0] == '\r')
                        break;
                    end = e[1];
                }
            } else if (c[0] == '/' && d[0] == '*') {
                boolean star = false;
                for (end = d[1]; end < to; ) {
                    int[] e = read(text, end);
                    end = e[1];
                    if (star && e[0] == '/')
                        break;
                    star = e[0] == '*';
                }
            }
            boolean space = end == c[1] && (Character.isWhitespace(c[0]) || Character.isISOControl(c[0]));
            for (int k = i; k < end; k++)
                classes[k] = space ? '.' : 'C';
            i = end;
        }
    }

    public static void main(String[] args) throws Exception {
        if (args.length == 1 && args[0].equals("--keywords")) {
            for (TokenKind k : TokenKind.values())
                if (isWord(k))
                    System.out.println(k.name);
            return;
        }
        StringBuilder out = new StringBuilder();
        for (String name : args) {
            String text = new String(Files.readAllBytes(Path.of(name)), StandardCharsets.UTF_8);
            // A log of its own for each file: a log counts no more than 100 errors.
            Context context = new Context();
            JavacFileManager.preRegister(context);
            JavacFileManager files = (JavacFileManager) context.get(javax.tools.JavaFileManager.class);
            Log log = Log.instance(context);
            log.useSource(files.getJavaFileObjects(name).iterator().next());
            Scanner scanner = ScannerFactory.instance(context).newScanner(text, false);
            List<Token> tokens = new ArrayList<>();
            for (scanner.nextToken(); scanner.token().kind != TokenKind.EOF; scanner.nextToken())
                tokens.add(scanner.token());
            char[] classes = new char[text.length()];
            int gap = 0;
            for (Token tk : tokens) {
                markGap(text, gap, tk.pos, classes);
                gap = tk.endPos;
            }
            markGap(text, gap, text.length(), classes);
            for (int t = 0; t < tokens.size(); t++) {
                Token tk = tokens.get(t);
                char c;
                switch (tk.kind) {
                case INTLITERAL: case LONGLITERAL: case FLOATLITERAL: case DOUBLELITERAL: c = 'N'; break;
                case CHARLITERAL: case STRINGLITERAL: c = 'L'; break;
                case MONKEYS_AT: c = 'A'; break;
                default: c = isWord(tk.kind) ? 'K' : 'P';
                }
                for (int i = tk.pos; i < tk.endPos; i++)
                    classes[i] = c;
                // The (qualified) name written right after "@" is the annotation's.
                if (tk.kind == TokenKind.MONKEYS_AT) {
                    int end = tk.endPos;
                    for (int j = t + 1; j < tokens.size(); j += 2) {
                        Token id = tokens.get(j);
                        if (id.kind != TokenKind.IDENTIFIER || id.pos != end)
                            break;
                        for (int i = id.pos; i < id.endPos; i++)
                            classes[i] = 'A';
                        end = id.endPos;
                        t = j;
                        if (j + 2 >= tokens.size())
                            break;
                        Token dot = tokens.get(j + 1), next = tokens.get(j + 2);
                        if (dot.kind != TokenKind.DOT || dot.pos != end
                                || next.kind != TokenKind.IDENTIFIER || next.pos != dot.endPos)
                            break;
                        classes[dot.pos] = 'A';
                        end = dot.endPos;
                        t = j + 1;
                    }
                }
            }
            out.append(log.nerrors > 0 ? "!" : "").append(classes).append('\n');
        }
        System.out.print(out);
    }
}
