/////////////////////////////////////
//	タイトル：挨拶
//	製作者	：山田
/////////////////////////////////////

import java.applet.*;
import java.awt.*;

public class Hello extends Applet {
	String msg = "こんにちは　世界";	// 全角スペース入り
	public void paint(Graphics g) {
		g.drawString(msg, 10, 20);
	}
}
