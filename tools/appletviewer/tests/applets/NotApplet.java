public class NotApplet
{
}
