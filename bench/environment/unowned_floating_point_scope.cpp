// The baseline of what owning the floating-point environment costs: stand-ins
// for FloatingPointScope's constructor and destructor that do nothing. Both
// copies of the exports the benchmark loads hold them; only the copy linked
// with --wrap of the two symbols calls them, in place of the library's own
// (bench/CMakeLists.txt). Never part of the library.
extern "C" {

// FloatingPointScope::FloatingPointScope(bool outermost)
void __wrap__ZN7quorlin8interval18FloatingPointScopeC1Eb(void*, bool) {}

// FloatingPointScope::~FloatingPointScope()
void __wrap__ZN7quorlin8interval18FloatingPointScopeD1Ev(void*) {}
}
