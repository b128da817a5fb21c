// The cairo and fontconfig calls the pictures make, found in the libraries when the
// first picture is taken (dlopen): a program that takes no picture never loads them.
// Inside namespace winplat these pointers hide the libraries' own names, so the
// drawing code calls cairo as usual.
#pragma once

#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#define WINPLAT_CAIRO_CALLS(X)        \
  X(cairo_arc)                        \
  X(cairo_clip)                       \
  X(cairo_close_path)                 \
  X(cairo_create)                     \
  X(cairo_debug_reset_static_data)    \
  X(cairo_destroy)                    \
  X(cairo_fill)                       \
  X(cairo_fill_preserve)              \
  X(cairo_font_options_create)        \
  X(cairo_font_options_destroy)       \
  X(cairo_font_options_set_antialias) \
  X(cairo_image_surface_create)       \
  X(cairo_image_surface_get_data)     \
  X(cairo_image_surface_get_stride)   \
  X(cairo_line_to)                    \
  X(cairo_move_to)                    \
  X(cairo_paint)                      \
  X(cairo_rectangle)                  \
  X(cairo_restore)                    \
  X(cairo_save)                       \
  X(cairo_select_font_face)           \
  X(cairo_set_antialias)              \
  X(cairo_set_dash)                   \
  X(cairo_set_font_options)           \
  X(cairo_set_font_size)              \
  X(cairo_set_line_width)             \
  X(cairo_set_source_rgb)             \
  X(cairo_set_source_surface)         \
  X(cairo_show_text)                  \
  X(cairo_stroke)                     \
  X(cairo_surface_destroy)            \
  X(cairo_surface_finish)             \
  X(cairo_surface_mark_dirty)         \
  X(cairo_surface_status)             \
  X(cairo_surface_write_to_png)       \
  X(cairo_svg_surface_create)         \
  X(cairo_translate)                  \
  X(FcFini)

namespace winplat {

#define WINPLAT_CAIRO_DECLARE(name) extern decltype(&::name) name;
WINPLAT_CAIRO_CALLS(WINPLAT_CAIRO_DECLARE)
#undef WINPLAT_CAIRO_DECLARE

// True once libcairo and libfontconfig are loaded and every call above was found;
// tried once.
bool LoadCairo();

}  // namespace winplat
