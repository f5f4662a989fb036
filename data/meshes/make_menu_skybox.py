#!/usr/bin/env python3
"""Writes the main menu's star skybox: a cube of side 2 around the origin
whose faces look inward (meshes/menu_skybox.obj, its ".mesh" description and
material library), each face showing the same field of stars
(textures/menu_stars.png, 128 x 128, seeded, and its ".texture"); and the
hangar's (meshes/hangar_skybox.obj and ".mesh", the same cube and material),
whose faces share one normal, so that under the hangar's lights from above
every face takes the same light and no edge of the cube shows.

The menu scales it by 280 and keeps it centred on the camera, as the hangar
does with its own. Run it again
after changing the stars; the files in the tree are its output. Only the
standard library is used.
"""
import json
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import pngfile  # noqa: E402  (data/pngfile.py)

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.normpath(os.path.join(HERE, ".."))
SIZE = 128


def stars_png(path):
    rng = random.Random("zorva menu stars")
    sky = [[(2, 3, 10)] * SIZE for _ in range(SIZE)]
    for _ in range(160):
        x, y = rng.randrange(SIZE), rng.randrange(SIZE)
        level = rng.choice((120, 170, 220, 255))
        tint = rng.choice(((1.0, 1.0, 1.0), (0.8, 0.9, 1.0), (1.0, 0.9, 0.75)))
        sky[y][x] = tuple(int(level * t) for t in tint)
    pngfile.write(path, SIZE, SIZE, lambda x, y: sky[y][x], channels=3)


# Each face: its inward normal and two axes spanning it.
FACES = [
    ((-1, 0, 0), (0, 0, -1), (0, 1, 0)),
    ((1, 0, 0), (0, 0, 1), (0, 1, 0)),
    ((0, -1, 0), (1, 0, 0), (0, 0, -1)),
    ((0, 1, 0), (1, 0, 0), (0, 0, 1)),
    ((0, 0, -1), (1, 0, 0), (0, 1, 0)),
    ((0, 0, 1), (-1, 0, 0), (0, 1, 0)),
]


def skybox_obj(path, heading, shared_normal=None):
    lines = ["# " + heading + " (make_menu_skybox.py)."]
    lines += ["usemtl menu_skybox", "vt 0 1", "vt 1 1", "vt 1 0", "vt 0 0"]
    for face, (normal, u, v) in enumerate(FACES):
        centre = [-n for n in normal]
        for su, sv in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
            p = [centre[i] + su * u[i] + sv * v[i] for i in range(3)]
            lines.append("v %g %g %g" % tuple(p))
        lines.append("vn %g %g %g" % (shared_normal or normal))
        base, n = face * 4, face + 1
        lines.append("f %d/1/%d %d/2/%d %d/3/%d" % (base + 1, n, base + 2, n, base + 3, n))
        lines.append("f %d/1/%d %d/3/%d %d/4/%d" % (base + 1, n, base + 3, n, base + 4, n))
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def write_json(path, value):
    with open(path, "w") as f:
        json.dump(value, f, indent=2)
        f.write("\n")


stars_png(os.path.join(DATA, "textures", "menu_stars.png"))
write_json(os.path.join(DATA, "textures", "menu_stars.texture"),
           {"path": "data/textures/menu_stars.png", "filtering": "BILINEAR", "wrap_mode": "REPEAT"})
skybox_obj(os.path.join(HERE, "menu_skybox.obj"), "The menu's star skybox: a cube of side 2, faces looking inward")
write_json(os.path.join(HERE, "menu_skybox.mesh"),
           {"path": "data/meshes/menu_skybox.obj", "material_lib": "data/meshes/menu_skybox.mtl"})
skybox_obj(os.path.join(HERE, "hangar_skybox.obj"),
           "The hangar's star skybox: the menu's cube, every face with the same normal", (0, 1, 0))
write_json(os.path.join(HERE, "hangar_skybox.mesh"),
           {"path": "data/meshes/hangar_skybox.obj", "material_lib": "data/meshes/menu_skybox.mtl"})
write_json(os.path.join(HERE, "menu_skybox.mtl"), {"materials": [{
    "id": "menu_skybox",
    "techniques": [{"id": "default", "passes": [{
        "shader": "data/shaders/lit_mesh.shader",
        "samplers": [{"id": "diffuseMap", "path": "data/textures/menu_stars.texture"}],
        "shader_params": {"material_diffuse": [2.5, 2.5, 2.5, 1], "material_shininess": 0},
        "cull_face": "NONE",
        "is_lit": True}]}]}]})
