// lifetime.h - marking a parameter whose object a returned view points into.
//
// A function that returns a view into its argument marks that parameter
// ZAPTA_LIFETIMEBOUND: clang then warns (-Wdangling) when the view is kept
// past the end of a temporary argument, as in
//   const std::string_view home = View(GetHomeDirectory());
// Compilers without the attribute get nothing.
#pragma once

#if defined(__has_cpp_attribute)
#if __has_cpp_attribute(clang::lifetimebound)
#define ZAPTA_LIFETIMEBOUND [[clang::lifetimebound]]
#endif
#endif
#ifndef ZAPTA_LIFETIMEBOUND
#define ZAPTA_LIFETIMEBOUND
#endif
