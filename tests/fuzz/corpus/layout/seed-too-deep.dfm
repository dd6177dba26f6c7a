object O0: T
object O1: T
object O2: T
object O3: T
object O4: T
object O5: T
object O6: T
object O7: T
object O8: T
object O9: T
object O10: T
object O11: T
object O12: T
object O13: T
object O14: T
object O15: T
object O16: T
object O17: T
object O18: T
object O19: T
object O20: T
object O21: T
object O22: T
object O23: T
object O24: T
object O25: T
object O26: T
object O27: T
object O28: T
object O29: T
object O30: T
object O31: T
object O32: T
object O33: T
object O34: T
object O35: T
object O36: T
object O37: T
object O38: T
object O39: T
object O40: T
object O41: T
object O42: T
object O43: T
object O44: T
object O45: T
object O46: T
object O47: T
object O48: T
object O49: T
object O50: T
object O51: T
object O52: T
object O53: T
object O54: T
object O55: T
object O56: T
object O57: T
object O58: T
object O59: T
object O60: T
object O61: T
object O62: T
object O63: T
object O64: T
object O65: T
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
