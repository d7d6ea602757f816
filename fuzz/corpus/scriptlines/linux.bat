
cd /home/u/作品 と 練習
path /usr/lib/jvm/java-17-openjdk-amd64/bin
javac Hello.java
/opt/ruko viewer/appletviewer Hello.html
