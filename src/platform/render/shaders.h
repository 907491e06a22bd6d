// The renderer's GLSL programs, written once for both GLSL 3.30 core and
// GLSL ES 3.00 (nothing outside their common part; precision qualifiers are
// given, which desktop GLSL accepts and ignores). The #version line is put in
// front when a program is compiled. Internal to platform/render.
#pragma once

#include <string>
#include <string_view>

namespace engine::detail {

// Most lights one draw can take: the array size in the lit program.
inline constexpr int kMaxShaderLights = 16;

extern const std::string_view kLitVertexShader;
extern const std::string_view kLitFragmentShader;
extern const std::string_view kPainterVertexShader;
extern const std::string_view kPainterFragmentShader;

// The full source: "#version 300 es" (es) or "#version 330 core", the
// shared definitions, then the body.
std::string ShaderSource(bool es, std::string_view body);

}  // namespace engine::detail
