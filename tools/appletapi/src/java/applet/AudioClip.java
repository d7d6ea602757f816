package java.applet;

/**
 * A sound an applet can play, loop and stop. Several clips may play at once; their sounds mix.
 */
@Deprecated(since = "9", forRemoval = true)
public interface AudioClip
{
    /** Plays the clip from its start, once. */
    void play();

    /** Plays the clip from its start, over and over. */
    void loop();

    /** Stops the clip. */
    void stop();
}
