{
  "uniformNames": [
    "u_worldViewProjectionMatrix", "u_worldViewMatrix", "u_normalMatrix",
    "u_globalAmbient", "light_0.color", "light_0.position", "light_1.color", "light_1.position",
    "u_fogDensity", "u_fogColor",
    "diffuseMap", "material_diffuse", "material_specular", "material_shininess"
  ],
  "metal_backend_data": {
    "vertexFunctionName": "LitMesh_VertexMain",
    "fragmentFunctionName": "LitMesh_FragmentMain"
  }
}
