// Texture coordinates run from the top row (v = 0) down; OpenGL keeps a
// texture's top row last (pictures go up bottom row first, targets are
// drawn that way), so v is turned over before sampling.
attribute vec3 POSITION;
attribute vec4 COLOR;
attribute vec2 TEXCOORD;
varying vec4 vColor;
varying vec2 vTex;
void main()
{
    gl_Position = vec4(POSITION, 1.0);
    vColor = COLOR;
    vTex = vec2(TEXCOORD.x, 1.0 - TEXCOORD.y);
}
