#!/usr/bin/python3
# Clicks as a listener meets them, through the built LV2 in a lilv host (tarvo2-lv2-render,
# which splits run() at each change): a 1 kHz tone at -20 dBFS, each switch or knob jumped
# from one end to the other at 0.5 s and back at 0.75 s; the figure is the peak of the output
# above 5 kHz (8th-order Butterworth, forward and backward) within 10 ms of each jump.
#   LV2_PATH=build/plugin/Tarvo2_artefacts/Release/LV2 scripts/measure/measure-clicks-lv2.py
# Needs python3-numpy (Debian's python, hence /usr/bin/python3).
import numpy as np, struct, subprocess, sys, math, os, tempfile
here=os.path.dirname(os.path.abspath(__file__))
os.chdir(tempfile.mkdtemp(prefix="tarvo2-clicks-"))
r=48000; n=48000
t=np.arange(n)/r
x=np.stack([0.1*np.sin(2*np.pi*1000*t),0.1*np.cos(2*np.pi*1000*t)],1).astype(np.float32)
data=x.flatten().tobytes()
with open("tone.wav","wb") as f:
    f.write(b'RIFF'+struct.pack('<I',36+len(data))+b'WAVEfmt '+struct.pack('<IHHIIHH',16,3,2,r,r*8,8,32)+b'data'+struct.pack('<I',len(data))+data)
def read(p):
    b=open(p,'rb').read(); i=b.index(b'data'); return np.frombuffer(b[i+8:],dtype=np.float32).reshape(-1,2).astype(np.float64)
def biquads():
    out=[]
    for k in range(1,5):
        Q=1/(2*math.cos((2*k-1)*math.pi/16)); w=2*math.pi*5000/r; al=math.sin(w)/(2*Q); c=math.cos(w)
        b=[(1+c)/2,-(1+c),(1+c)/2]; a=[1+al,-2*c,1-al]; out.append(([v/a[0] for v in b],[1,a[1]/a[0],a[2]/a[0]]))
    return out
def filt(y):
    for (b,a) in biquads():
        s1=s2=0.0; o=np.empty_like(y)
        for i,v in enumerate(y):
            z=b[0]*v+s1; s1=b[1]*v-a[1]*z+s2; s2=b[2]*v-a[2]*z; o[i]=z
        y=o
    return y
def hp(y): return filt(filt(y)[::-1])[::-1]
def click(out,at):
    w=480; m=0
    for ch in range(2):
        h=hp(out[at-2000:at+2000,ch]); m=max(m,np.abs(h[2000-w:2000+w]).max())
    return 20*math.log10(max(m,1e-15))
R=os.path.join(here,"..","..","build","bin","tarvo2-lv2-render")
colour=["--set","Heat=2","--set","Pop=20","--set","Crush=5","--set","Airz=2.5"]
cases=[("host bypass (enabled)","enabled","1","0",True),("poweR power","poweR power","0","1",True),("os off->8x","os","0","3",True),
       ("Width 1->3.6","Width","1","3.6",False),("Airz 1->3.6","Airz","1","3.6",False),("Heat 1->2","Heat","1","2",False),("Thump 1->2.5","Thump","1","2.5",False),("Mud Cut 20->80","Mud Cut","20","80",False)]
for name,p,a,b,col in cases:
    args=[R,"tone.wav","out.wav","--block","512"]+(colour if col else [])+["--set",f"{p}={a}","--at","24000",f"{p}={b}","--at","36000",f"{p}={a}"]
    res=subprocess.run(args,capture_output=True,text=True)
    if res.returncode: print(name,res.stderr); continue
    o=read("out.wav"); print(f"{name:24s} {click(o,24000):7.1f} {click(o,36000):7.1f} dBFS")
