package java.applet;

import java.io.IOException;
import java.net.URL;
import javax.sound.sampled.AudioInputStream;
import javax.sound.sampled.AudioSystem;
import javax.sound.sampled.Clip;
import javax.sound.sampled.LineUnavailableException;
import javax.sound.sampled.UnsupportedAudioFileException;

/**
 * A clip read through javax.sound.sampled when it is first played. A sound that cannot be read
 * or played (no such file, no sound device) stays silent, as applets expect.
 */
@SuppressWarnings("removal")
final class SampledAudioClip implements AudioClip
{
    private final URL url;
    private Clip clip;
    private boolean unplayable;

    SampledAudioClip(URL url) { this.url = url; }

    @Override public synchronized void play()
    {
        Clip c = clip();
        if (c != null) {
            c.stop();
            c.setFramePosition(0);
            c.start();
        }
    }

    @Override public synchronized void loop()
    {
        Clip c = clip();
        if (c != null) {
            c.stop();
            c.setFramePosition(0);
            c.loop(Clip.LOOP_CONTINUOUSLY);
        }
    }

    @Override public synchronized void stop()
    {
        if (clip != null) {
            clip.stop();
        }
    }

    private Clip clip()
    {
        if (clip != null || unplayable || url == null) {
            return clip;
        }
        try (AudioInputStream in = AudioSystem.getAudioInputStream(url)) {
            Clip c = AudioSystem.getClip();
            c.open(in);
            clip = c;
        } catch (UnsupportedAudioFileException | LineUnavailableException | IOException |
                 RuntimeException e) {
            unplayable = true;
        }
        return clip;
    }
}
