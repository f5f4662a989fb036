{
  "uniformNames": [
    "u_worldViewProjectionMatrix", "u_elapsedTime",
    "diffuseMap", "material_diffuse", "u_force", "u_xTextureScale"
  ],
  "metal_backend_data": {
    "vertexFunctionName": "LaserBeam_VertexMain",
    "fragmentFunctionName": "LaserBeam_FragmentMain"
  }
}
