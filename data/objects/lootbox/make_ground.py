#!/usr/bin/env python3
"""Writes the loot box's ground plate: a square of side 2 in the XY plane
facing +Z (ground.obj, its ".mesh" description and material library). The
loot box turns it by -90 degrees about X to lie flat and scales it by 3.
Run it again after changing the plate; the files in the tree are its output.
Only the standard library is used.
"""
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def write_json(path, value):
    with open(path, "w") as f:
        json.dump(value, f, indent=2)
        f.write("\n")


lines = ["# The loot box's ground plate (make_ground.py).", "usemtl lootbox_ground",
         "vt 0 0", "vt 4 0", "vt 4 4", "vt 0 4",
         "v -1 -1 0", "v 1 -1 0", "v 1 1 0", "v -1 1 0", "vn 0 0 1",
         "f 1/1/1 2/2/1 3/3/1", "f 1/1/1 3/3/1 4/4/1"]
with open(os.path.join(HERE, "ground.obj"), "w") as f:
    f.write("\n".join(lines) + "\n")
write_json(os.path.join(HERE, "ground.mesh"),
           {"path": "data/objects/lootbox/ground.obj", "material_lib": "data/objects/lootbox/ground.mtl"})
write_json(os.path.join(HERE, "ground.mtl"), {"materials": [{
    "id": "lootbox_ground",
    "techniques": [{"id": "default", "passes": [{
        "shader": "data/shaders/lit_mesh.shader",
        "samplers": [{"id": "diffuseMap", "path": "data/textures/crate.texture"}],
        "shader_params": {"material_diffuse": [0.45, 0.47, 0.52, 1]},
        "is_lit": True}]}]}]})
