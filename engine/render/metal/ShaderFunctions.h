#pragma once

namespace grelt {

// Registers the engine's shader functions in the Metal kit's function
// library (idempotent; the Metal back end calls it when it is made):
//   "ColoredPass_VertexMain" / "ColoredPass_FragmentMain": position,
//       texcoord, colour; colour x "material_diffuse" x "diffuseMap".
//   "AmbientPass_VertexMain" / "AmbientPass_FragmentMain": position only;
//       "u_globalAmbient" with alpha 1.
//   "LitMesh_VertexMain" / "LitMesh_FragmentMain": position, normal,
//       texcoord; "diffuseMap" x "material_diffuse" lit per pixel by the two
//       directional lights plus "u_globalAmbient", Blinn-Phong highlights
//       from "material_specular" and "material_shininess" (none at
//       shininess 0), then exponential-squared fog ("u_fogDensity",
//       "u_fogColor") by view distance.
// All read the 752-byte MetalUniformBlock at buffer index 1.
void registerMetalShaderFunctions();

}  // namespace grelt
