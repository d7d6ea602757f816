// ‡ ‡@ ú@ í@
class C {}
