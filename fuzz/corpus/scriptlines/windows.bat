C:
cd C:\java\hello
path C:\jdk1.2\bin
javac Hello.java
C:\jdk1.2\bin\appletviewer Hello.html
