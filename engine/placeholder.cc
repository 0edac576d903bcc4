// placeholder.cc - keeps vizave_core non-empty until the engine lands.
namespace vizave {
int Placeholder() { return 0; }
}  // namespace vizave
