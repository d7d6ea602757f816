class 名前 { int á; }
