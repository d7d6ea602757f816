// ≒ ①
class B {}
