// The INI form of the ABRASF writers and readers (version 1 and version 2 share it):
// the section writers behind TNFSeW_ABRASFv1/v2::GerarINISecao... and the section
// readers behind TNFSeR_ABRASFv1/v2::LerINISecao.... Families change single sections
// by overriding the virtual operations of those classes; these helpers hold the keys.
//
// Each section is described once, as a table of (key, field, format) rows that drives
// both the writing and the reading, so every key written is read back into the field
// it came from. Rows are of two kinds: the keys every invoice carries, always written,
// and keys written only when their field holds something else than a fresh invoice
// does (an absent key reads as that value). An optional section is written only when
// one of its rows holds something and read only when present.
//
// Value forms are those of the RPS INI form of the core (TMemIniFile): amounts in the
// general form of the fixed Brazilian profile (1500,5), dates dd/mm/yyyy and date-times
// dd/mm/yyyy hh:nn:ss (time left out at midnight), never the machine's locale. Amounts
// are read with '.' or ',' as decimal mark. Codes go through the provider's
// conversions (families may change them) or the model's, by the field's type.
#pragma once

#include <string>

namespace vexa {

class TMemIniFile;
class TNFSe;
class TNFSeWClass;
class IVexaNFSeXProvider;
struct TItemServicoCollectionItem;

// Name of the item section of position Numero (from 1): "Itens001", "Itens002", ...
// Raises EVexaNFSeException beyond 999, where the name would repeat an earlier one.
std::string NomeSecaoItensABRASF(int Numero);

// Writes the keys of the ABRASF sections of one invoice. Secao is the writer's current
// section name: each section sets it before writing its keys. A section whose
// condition fails writes nothing (no header either). Text values keep to their line:
// a line break inside any of them becomes the provider's line-break text.
class TEscritorIniABRASF {
public:
  TEscritorIniABRASF(const TNFSeWClass& W, IVexaNFSeXProvider& Provedor, const TNFSe& NFSe, TMemIniFile& Ini,
                     std::string& Secao);

  void IdentificacaoNFSe();
  void IdentificacaoRps();
  void RpsSubstituido();
  void NFSeCancelamento();
  void Prestador();
  void Tomador();
  void Intermediario();
  void ConstrucaoCivil();
  void Servico();
  // The keys of one service item in section NomeSecaoItensABRASF(Numero).
  void Item(int Numero, const TItemServicoCollectionItem& AItem);
  void Valores();
  void OrgaoGerador();

private:
  const TNFSeWClass& w_;
  IVexaNFSeXProvider& p_;
  const TNFSe& n_;
  TMemIniFile& ini_;
  std::string& s_;
};

// Reads the ABRASF sections into an invoice, without clearing it first: what no
// present section sets keeps its value.
class TLeitorIniABRASF {
public:
  TLeitorIniABRASF(const TMemIniFile& Ini, IVexaNFSeXProvider& Provedor, TNFSe& NFSe);

  // True when the section "TipoXML" marks an NFS-e ("NFSE", exactly); the NFS-e keys
  // are read only then.
  void IdentificacaoNFSe();
  // Read also when the section is missing: its fields then get their defaults.
  void IdentificacaoRps();
  void RpsSubstituido();
  void NFSeCancelamento();
  void Prestador();
  void Tomador();
  void Intermediario();
  void ConstrucaoCivil();
  void Servico();
  // When section NomeSecaoItensABRASF(Numero) exists: appends a new item to the
  // service, fills it and gives it; nullptr (nothing appended) otherwise.
  TItemServicoCollectionItem* Item(int Numero);
  void Valores();
  void OrgaoGerador();

private:
  const TMemIniFile& ini_;
  IVexaNFSeXProvider& p_;
  TNFSe& n_;
  std::string quebra_;
};

}  // namespace vexa
