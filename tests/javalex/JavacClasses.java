// Prints, for each file named, one line with a class letter for every UTF-16 unit of
// its text, as javac's own scanner splits it: K keyword, L string / char / text block,
// N number, A annotation, C comment, P other token, '.' white space or a control
// character between tokens.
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

    public static void main(String[] args) throws Exception {
        if (args.length == 1 && args[0].equals("--keywords")) {
            for (TokenKind k : TokenKind.values())
                if (isWord(k))
                    System.out.println(k.name);
            return;
        }
        Context context = new Context();
        JavacFileManager.preRegister(context);
        JavacFileManager files = (JavacFileManager) context.get(javax.tools.JavaFileManager.class);
        ScannerFactory factory = ScannerFactory.instance(context);
        Log log = Log.instance(context);
        StringBuilder out = new StringBuilder();
        for (String name : args) {
            String text = new String(Files.readAllBytes(Path.of(name)), StandardCharsets.UTF_8);
            log.useSource(files.getJavaFileObjects(name).iterator().next());
            int errors = log.nerrors;
            Scanner scanner = factory.newScanner(text, false);
            List<Token> tokens = new ArrayList<>();
            for (scanner.nextToken(); scanner.token().kind != TokenKind.EOF; scanner.nextToken())
                tokens.add(scanner.token());
            char[] classes = new char[text.length()];
            for (int i = 0; i < classes.length; i++)
                classes[i] = Character.isWhitespace(text.charAt(i))
                        || Character.isISOControl(text.charAt(i)) ? '.' : 'C';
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
            out.append(log.nerrors > errors ? "!" : "").append(classes).append('\n');
        }
        System.out.print(out);
    }
}
