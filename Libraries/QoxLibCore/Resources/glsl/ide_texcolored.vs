attribute vec3 POSITION;
attribute vec4 COLOR;
attribute vec2 TEXCOORD;
varying vec4 vColor;
varying vec2 vTex;
void main()
{
    gl_Position = vec4(POSITION, 1.0);
    vColor = COLOR;
    vTex = TEXCOORD;
}
