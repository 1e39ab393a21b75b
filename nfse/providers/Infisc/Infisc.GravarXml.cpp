/*
 * Builds an invoice document as an XML tree, one builder per section, and adapts the ABRASF
 * version 2 writer for two other layouts. GerarXml configures the version, clears the old result
 * and asks GerarinfNFSe for the sections, which it appends in the order the document shows them.
 * Each builder reads NFSe and returns nodes it owns, and the caller moves them into the parent.
 * FPVersao must be set before a builder runs, since it selects tags and fields. The items must be
 * built before the totals, because GerarServico adds up the ISS sums that GerarISS writes.
 */
#include "Infisc.GravarXml.hpp"

#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "qvdConversao.hpp"

namespace vexa {

namespace {

// Every element of the layout is written with this alert identifier and no caption.
constexpr const char* kID = "#1";
// Lists longer than this get an alert (and are written whole).
constexpr int kMaxOcorrencias = 999;
// Characters of each infAdic piece.
constexpr int kTamanhoInfAdic = 250;

// Occurrences of AddNode: written even when empty, or only when filled.
constexpr int16_t kSempre = 1;
constexpr int16_t kPreenchido = 0;

}  // namespace

// The base call comes first so that its defaults cannot replace the version. The builders test
// FPVersao through Versao100, so their choice between the layouts holds only once this has run.
void TNFSeW_Infisc::Configuracao() {
  TNFSeWClass::Configuracao();
  FPVersao = ve100;
}

// The parent sets ve100 on the way, so ve101 has to be assigned after the call. GerarXml reaches
// this override through the virtual call, which is how the inherited builders switch to layout
// 1.1.
void TNFSeW_Infisc101::Configuracao() {
  TNFSeW_Infisc::Configuracao();
  FPVersao = ve101;
}

// Callers pass the full count once, after building their list. A count of 999 passes silently,
// while 1000 gives a single alert and the nodes already built stay in the document.
void TNFSeW_Infisc::AlertaOcorrencias(const char* Tag, int Quantidade) {
  if (Quantidade > kMaxOcorrencias)
    wAlerta("#54", Tag, "", "Número de ocorrências maior que o máximo permitido - Máximo " +
                                std::to_string(kMaxOcorrencias));
}

// Either mark is enough, the special tax regime or the separate option flag. GerarServico uses the
// answer to decide whether the ISS fields of an item appear even when empty.
bool TNFSeW_Infisc::SimplesNacional() const {
  return NFSe->RegimeEspecialTributacao == retSimplesNacional || NFSe->OptanteSimplesNacional == snSim;
}

// With a two-character model the widths add up to 2 + 14 + 2 + 3 + 9 + 9 = 39. The model is the
// one part of the invoice added as it stands, with no padding or cutting, so a model of another
// length shifts all that follows it. Number 123 takes its place as 000000123.
std::string TNFSeW_Infisc::ChaveNFSe() const {
  const int cUF = UFtoCUF(NFSe->Prestador.Endereco.UF);
  return std::to_string(cUF) + Poem_Zeros(OnlyNumber(NFSe->Prestador.IdentificacaoPrestador.CpfCnpj), 14) +
         NFSe->ModeloNFSe + Poem_Zeros(UpperCase(NFSe->SeriePrestacao), 3) + Poem_Zeros(NFSe->Numero, 9) +
         Poem_Zeros(static_cast<int64_t>(NFSe->cNFSe), 9);
}

// Throws when the invoice or the owning provider is absent, because the builders dereference both
// without testing. In every other case problems end up in ListaDeAlertas, so a true result does
// not mean that the list is empty.
bool TNFSeW_Infisc::GerarXml() {
  // The version attribute, the line-break text and the catalogue come from the provider.
  if (!NFSe || !FPAOwner()) throw EVexaNFSeException("TNFSeW_Infisc.GerarXml: NFSe ou provedor não informado");
  // The version has to be settled before a builder runs. Clearing the alerts and the document lets
  // the same writer be used again without carrying over results from the previous invoice.
  Configuracao();
  ListaDeAlertas.clear();
  Document().Clear();
  TVexaXmlNode* raiz = Document().SetRootElement(CreateElement("NFS-e"));
  NFSe->InfID.ID = NFSe->Numero;
  raiz->AppendChild(GerarinfNFSe());
  return true;
}

// Assembles the sections in document order, so moving an append moves the element in the XML. The
// identification, provider, customer and total groups are unconditional; the others depend on the
// data or on the version.
std::unique_ptr<TVexaXmlNode> TNFSeW_Infisc::GerarinfNFSe() {
  auto n = CreateElement("infNFSe");
  n->SetAttribute("versao", FPAOwner()->GetConfigWebServices().VersaoDados);
  n->AppendChild(GerarID());
  n->AppendChild(GerarEmitente());
  n->AppendChild(GerarTomador());
  // The street decides for the whole construction site group: without it, an Art or project number
  // alone is not written. In the same way, the carrier group depends on the carrier's document
  // number.
  if (!NFSe->ConstrucaoCivil.Endereco.Endereco.empty()) n->AppendChild(GerarDadosdaObra());
  if (!NFSe->Transportadora.xCpfCnpjTrans.empty()) n->AppendChild(GerarTransportadora());
  // Runs even when there are no items, because GerarDetalhamento also resets the sums that
  // GerarISS reads. The list returned is a temporary that lives as long as the loop, and moving
  // each pointer passes the node to the parent.
  for (auto& det : GerarDetalhamento()) n->AppendChild(std::move(det));
  if (!Versao100() && NFSe->Despesa.Count() > 0) n->AppendChild(GerarDespesas());
  // After the items: the ISS group uses their sums.
  n->AppendChild(GerarTotal());
  // Both versions take the same instalment list; only the element names and fields differ. The
  // count test keeps an empty "cobr" or "faturas" group out of the document.
  if (NFSe->CondicaoPagamento.Parcelas.Count() > 0)
    n->AppendChild(Versao100() ? GerarCobrancav100() : GerarCobrancav110());
  // In 1.0 a text made of blanks writes no group at all. In 1.1 the builder is called without a
  // test, since it has two elements to write even when there is no text.
  if (Versao100()) {
    if (!Trim(NFSe->OutrasInformacoes).empty()) n->AppendChild(GerarObservacoes());
  } else {
    for (auto& inf : GerarInformacoesAdicionais()) n->AppendChild(std::move(inf));
  }
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Infisc::GerarID() {
  // Stored before the nodes are built, because "refNF" below is written from this field. The key
  // is computed afresh on each run, so a value already held in refNF is replaced.
  NFSe->refNF = ChaveNFSe();
  const bool v100 = Versao100();
  auto n = CreateElement("Id");
  n->AppendChild(AddNode(tcInt, kID, "cNFS-e", 1, 9, kSempre, NFSe->cNFSe));
  if (v100) n->AppendChild(AddNode(tcStr, kID, "natOp", 1, 50, kSempre, NaturezaOperacaoToStr(NFSe->NaturezaOperacao)));
  n->AppendChild(AddNode(tcStr, kID, "mod", 1, 2, kSempre, NFSe->ModeloNFSe));
  n->AppendChild(AddNode(tcStr, kID, "serie", 1, 2, kSempre, NFSe->SeriePrestacao));
  n->AppendChild(AddNode(tcStr, kID, "nNFS-e", 1, 9, kSempre, NFSe->Numero));
  // In these masks "mm" is the month and "nn" the minutes, which is why the time uses "hh:nn". An
  // invoice issued at half past two in the afternoon gets "14:30", without seconds.
  n->AppendChild(AddNode(tcStr, kID, "dEmi", 1, 10, kSempre, FormatDateTime("yyyy-mm-dd", NFSe->DataEmissao)));
  n->AppendChild(AddNode(tcStr, kID, "hEmi", 1, 10, kSempre, FormatDateTime("hh:nn", NFSe->DataEmissao)));
  n->AppendChild(AddNode(tcStr, kID, "tpNF", 1, 1, kSempre, "1"));
  if (v100) n->AppendChild(AddNode(tcStr, kID, "cMunFG", 1, 7, kSempre, NFSe->Servico.CodigoMunicipio));
  n->AppendChild(AddNode(tcStr, kID, "refNF", 1, 39, kSempre, NFSe->refNF));
  n->AppendChild(AddNode(tcStr, kID, "tpImp", 1, 1, kSempre, "1"));
  n->AppendChild(AddNode(tcStr, kID, "tpEmis", 1, 1, kSempre, TipoEmissaoToStr(NFSe->TipoEmissao)));
  // From here the two layouts part: 1.0 ends with a constant "anulada", while 1.1 derives
  // "cancelada" from the RPS status and adds the stub, environment and global contract fields.
  if (v100) {
    n->AppendChild(AddNode(tcStr, kID, "anulada", 1, 1, kSempre, "N"));
  } else {
    n->AppendChild(
        AddNode(tcStr, kID, "cancelada", 1, 1, kSempre, NFSe->StatusRps == srCancelado ? "S" : "N"));
    n->AppendChild(AddNode(tcStr, kID, "canhoto", 1, 1, kSempre, CanhotoToStr(NFSe->Canhoto)));
    // Any value other than snSim, including one that was never set, is written as "2".
    n->AppendChild(AddNode(tcStr, kID, "ambienteEmi", 1, 1, kSempre, NFSe->Producao == snSim ? "1" : "2"));
    n->AppendChild(AddNode(tcStr, kID, "formaEmi", 1, 1, kSempre, "2"));
    n->AppendChild(
        AddNode(tcStr, kID, "empreitadaGlobal", 1, 1, kSempre, EmpreitadaGlobalToStr(NFSe->EmpreitadaGlobal)));
  }
  return n;
}

// The fields are common to both layouts except for the group's name and for the e-mail and site,
// which exist in 1.1 only. Trade name, state registration, e-mail and site are left out when
// empty, and the remaining fields keep their element.
std::unique_ptr<TVexaXmlNode> TNFSeW_Infisc::GerarEmitente() {
  const auto& p = NFSe->Prestador;
  const bool v100 = Versao100();
  auto n = CreateElement(v100 ? "emit" : "prest");
  n->AppendChild(AddNode(tcStr, kID, "CNPJ", 1, 14, kSempre, p.IdentificacaoPrestador.CpfCnpj));
  n->AppendChild(AddNode(tcStr, kID, "xNome", 1, 100, kSempre, p.RazaoSocial));
  n->AppendChild(AddNode(tcStr, kID, "xFant", 1, 60, kPreenchido, p.NomeFantasia));
  n->AppendChild(AddNode(tcStr, kID, "IM", 1, 15, kSempre, p.IdentificacaoPrestador.InscricaoMunicipal));
  if (!v100) {
    n->AppendChild(AddNode(tcStr, kID, "xEmail", 1, 50, kPreenchido, p.Contato.Email));
    n->AppendChild(AddNode(tcStr, kID, "xSite", 1, 50, kPreenchido, p.Contato.xSite));
  }
  n->AppendChild(GerarEnderecoEmitente());
  n->AppendChild(AddNode(tcStr, kID, "fone", 1, 100, kSempre, p.Contato.Telefone));
  n->AppendChild(AddNode(tcStr, kID, "IE", 1, 15, kPreenchido, p.IdentificacaoPrestador.InscricaoEstadual));

  const char* regime = "1";
  // The regimes fall into three codes: retMicroempresarioEmpresaPP gives "2", while none, real
  // profit and presumed profit share "3". Every other regime gives "1" through the default, so a
  // new enumerator lands there without notice unless it gets its own case.
  switch (NFSe->RegimeEspecialTributacao) {
    case retSimplesNacional: regime = "1"; break;
    case retMicroempresarioEmpresaPP: regime = "2"; break;
    case retNenhum:
    case retLucroReal:
    case retLucroPresumido: regime = "3"; break;
    default: regime = "1"; break;
  }
  n->AppendChild(AddNode(tcStr, kID, "regimeTrib", 1, 1, kSempre, regime));
  return n;
}

// Only the complement may be missing from the provider's address. The other elements are written
// even when empty, unlike those of the customer's address, which are left out instead.
std::unique_ptr<TVexaXmlNode> TNFSeW_Infisc::GerarEnderecoEmitente() {
  const auto& e = NFSe->Prestador.Endereco;
  auto n = CreateElement("end");
  n->AppendChild(AddNode(tcStr, kID, "xLgr", 1, 100, kSempre, e.Endereco));
  n->AppendChild(AddNode(tcStr, kID, "nro", 1, 15, kSempre, e.Numero));
  n->AppendChild(AddNode(tcStr, kID, "xCpl", 1, 100, kPreenchido, e.Complemento));
  n->AppendChild(AddNode(tcStr, kID, "xBairro", 1, 100, kSempre, e.Bairro));
  n->AppendChild(AddNode(tcStr, kID, "cMun", 1, 7, kSempre, e.CodigoMunicipio));
  n->AppendChild(AddNode(tcStr, kID, "xMun", 1, 60, kSempre, e.xMunicipio));
  n->AppendChild(AddNode(tcStr, kID, "UF", 1, 2, kSempre, e.UF));
  n->AppendChild(AddNode(tcStr, kID, "CEP", 1, 8, kSempre, e.CEP));
  n->AppendChild(AddNode(tcInt, kID, "cPais", 1, 10, kSempre, e.CodigoPais));
  n->AppendChild(AddNode(tcStr, kID, "xPais", 1, 100, kSempre, e.xPais));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Infisc::GerarTomador() {
  const auto& t = NFSe->Tomador;
  auto n = CreateElement("TomS");
  const std::string& doc = t.IdentificacaoTomador.CpfCnpj;
  // The length alone decides, so the document has to arrive as bare digits. Eleven characters go
  // out as "CPF"; every other length goes out as "CNPJ", and an empty document still writes that
  // element.
  if (LengthNativeString(doc) == 11)
    n->AppendChild(AddNode(tcStr, kID, "CPF", 1, 11, kSempre, doc));
  else
    n->AppendChild(AddNode(tcStr, kID, "CNPJ", 1, 14, kSempre, doc));
  n->AppendChild(AddNode(tcStr, kID, "xNome", 1, 100, kPreenchido, t.RazaoSocial));
  // The street again stands for the whole address, so city or postal code without a street write
  // nothing.
  if (!t.Endereco.Endereco.empty()) n->AppendChild(GerarEnderecoTomador());
  n->AppendChild(AddNode(tcStr, kID, "xEmail", 1, 100, kPreenchido, t.Contato.Email));
  n->AppendChild(AddNode(tcStr, kID, "IE", 1, 15, kPreenchido, t.IdentificacaoTomador.InscricaoEstadual));
  n->AppendChild(AddNode(tcStr, kID, "IM", 1, 15, kPreenchido, t.IdentificacaoTomador.InscricaoMunicipal));
  n->AppendChild(AddNode(tcStr, kID, "fone", 1, 100, kPreenchido, t.Contato.Telefone));
  if (Versao100() && NFSe->Servico.MunicipioIncidencia != 0) {
    std::string uf;
    // The lookup returns the city name and fills uf through its argument. Keeping it in a
    // statement of its own makes sure that uf is set before the two are joined, for example as
    // "Caxias do Sul-RS".
    const std::string nome = ObterNomeMunicipioUF(NFSe->Servico.MunicipioIncidencia, uf);
    n->AppendChild(AddNode(tcStr, kID, "Praca", 1, 60, kSempre, nome + "-" + uf));
  }
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Infisc::GerarEnderecoTomador() {
  const auto& e = NFSe->Tomador.Endereco;
  auto n = CreateElement("ender");
  n->AppendChild(AddNode(tcStr, kID, "xLgr", 1, 100, kPreenchido, e.Endereco));
  n->AppendChild(AddNode(tcStr, kID, "nro", 1, 15, kPreenchido, e.Numero));
  n->AppendChild(AddNode(tcStr, kID, "xCpl", 1, 100, kPreenchido, e.Complemento));
  n->AppendChild(AddNode(tcStr, kID, "xBairro", 1, 100, kPreenchido, e.Bairro));
  n->AppendChild(AddNode(tcStr, kID, "cMun", 1, 7, kPreenchido, e.CodigoMunicipio));
  n->AppendChild(AddNode(tcStr, kID, "xMun", 1, 60, kPreenchido, e.xMunicipio));
  n->AppendChild(AddNode(tcStr, kID, "UF", 1, 2, kPreenchido, e.UF));
  n->AppendChild(AddNode(tcStr, kID, "CEP", 1, 8, kPreenchido, e.CEP));
  // Country code and name are constants here, not values of the customer's address. Being filled,
  // they appear whenever the address group does, even if its other fields are empty.
  n->AppendChild(AddNode(tcInt, kID, "cPais", 1, 10, kPreenchido, "1058"));
  n->AppendChild(AddNode(tcStr, kID, "xPais", 1, 100, kPreenchido, "Brasil"));
  return n;
}

// Called only when the site has a street, so "xLogObra" has content. The other address fields are
// written even when empty, whereas the four registration numbers at the end appear only when
// filled.
std::unique_ptr<TVexaXmlNode> TNFSeW_Infisc::GerarDadosdaObra() {
  const auto& c = NFSe->ConstrucaoCivil;
  const auto& e = c.Endereco;
  auto n = CreateElement("dadosDaObra");
  n->AppendChild(AddNode(tcStr, kID, "xLogObra", 1, 100, kSempre, e.Endereco));
  n->AppendChild(AddNode(tcStr, kID, "xComplObra", 1, 100, kSempre, e.Complemento));
  n->AppendChild(AddNode(tcStr, kID, "vNumeroObra", 1, 6, kSempre, e.Numero));
  n->AppendChild(AddNode(tcStr, kID, "xBairroObra", 1, 100, kSempre, e.Bairro));
  n->AppendChild(AddNode(tcStr, kID, "xCepObra", 1, 8, kSempre, e.CEP));
  n->AppendChild(AddNode(tcStr, kID, "cCidadeObra", 1, 7, kSempre, e.CodigoMunicipio));
  n->AppendChild(AddNode(tcStr, kID, "xCidadeObra", 1, 60, kSempre, e.xMunicipio));
  n->AppendChild(AddNode(tcStr, kID, "xUfObra", 1, 2, kSempre, e.UF));
  n->AppendChild(AddNode(tcInt, kID, "cPaisObra", 1, 10, kSempre, e.CodigoPais));
  n->AppendChild(AddNode(tcStr, kID, "xPaisObra", 1, 100, kSempre, e.xPais));
  n->AppendChild(AddNode(tcStr, kID, "numeroArt", 1, 12, kPreenchido, c.Art));
  n->AppendChild(AddNode(tcStr, kID, "numeroCei", 1, 12, kPreenchido, c.nCei));
  n->AppendChild(AddNode(tcStr, kID, "numeroProj", 1, 15, kPreenchido, c.nProj));
  n->AppendChild(AddNode(tcStr, kID, "numeroMatri", 1, 15, kPreenchido, c.nMatri));
  return n;
}

// Called only when the carrier has a document number. From then on each field is written, empty or
// not, so a carrier known by its document alone still yields the full set of elements.
std::unique_ptr<TVexaXmlNode> TNFSeW_Infisc::GerarTransportadora() {
  const auto& t = NFSe->Transportadora;
  auto n = CreateElement("transportadora");
  n->AppendChild(AddNode(tcStr, kID, "xNomeTrans", 1, 100, kSempre, t.xNomeTrans));
  n->AppendChild(AddNode(tcStr, kID, "xCpfCnpjTrans", 1, 14, kSempre, t.xCpfCnpjTrans));
  n->AppendChild(AddNode(tcStr, kID, "xInscEstTrans", 1, 15, kSempre, t.xInscEstTrans));
  n->AppendChild(AddNode(tcStr, kID, "xPlacaTrans", 1, 7, kSempre, t.xPlacaTrans));
  n->AppendChild(AddNode(tcStr, kID, "xEndTrans", 1, 100, kSempre, t.xEndTrans));
  n->AppendChild(AddNode(tcInt, kID, "cMunTrans", 1, 7, kSempre, t.cMunTrans));
  n->AppendChild(AddNode(tcStr, kID, "xMunTrans", 1, 60, kSempre, t.xMunTrans));
  n->AppendChild(AddNode(tcStr, kID, "xUfTrans", 1, 2, kSempre, t.xUFTrans));
  n->AppendChild(AddNode(tcInt, kID, "cPaisTrans", 1, 4, kSempre, t.cPaisTrans));
  n->AppendChild(AddNode(tcStr, kID, "xPaisTrans", 1, 100, kSempre, t.xPaisTrans));
  n->AppendChild(AddNode(tcInt, kID, "vTipoFreteTrans", 1, 1, kSempre, TipoFreteToStr(t.vTipoFreteTrans)));
  return n;
}

TNFSeW_Infisc::TListaNos TNFSeW_Infisc::GerarDetalhamento() {
  // The sums belong to the object, not to this call. Without the reset, a second GerarXml on the
  // same writer would add its items to those of the first.
  FPdTotBCISS = 0;
  FPdTotISS = 0;
  TListaNos r;
  const auto& itens = NFSe->Servico.ItemServico;
  for (int i = 0; i < itens.Count(); ++i) {
    auto det = CreateElement("det");
    // Numbering starts at 1, while the index passed to the builders starts at 0.
    det->AppendChild(AddNode(tcStr, kID, "nItem", 1, 2, kSempre, std::to_string(i + 1)));
    det->AppendChild(GerarServico(i));
    // The substitution group follows "serv" inside the same "det". GerarServico leaves out the
    // normal ISS base when this amount is not zero.
    if (itens[i]->ValorISSST > 0) det->AppendChild(GerarISSST(i));
    r.push_back(std::move(det));
  }
  AlertaOcorrencias("det", itens.Count());
  return r;
}

// Works on a copy, so the item keeps its own text. With CodServ "101", description "101 - Limpeza"
// and list code "7.10", the prefix "101 - " is removed and the result is "Limpeza (Class.: 7.10)".
std::string TNFSeW_Infisc::DescricaoItem(const TItemServicoCollectionItem& Item) const {
  std::string d = Item.Descricao;
  // An item read back from this layout carries its code in front of the description.
  if (!Item.CodServ.empty()) {
    const std::string prefixo = Item.CodServ + " - ";
    // Comparing from position 0 is valid even for a description shorter than the prefix, which
    // simply does not match. The prefix is removed once, and only when it stands at the very
    // start.
    if (d.compare(0, prefixo.size(), prefixo) == 0) d.erase(0, prefixo.size());
  }
  if (!Item.ItemListaServico.empty()) d += std::string(kClassificacao) + Item.ItemListaServico + ")";
  return d;
}

// Writes one item and, as a side effect, adds its ISS base and amount to the running sums. It
// therefore has to run exactly once per item after GerarDetalhamento has reset them.
std::unique_ptr<TVexaXmlNode> TNFSeW_Infisc::GerarServico(int Indice) {
  const auto& it = *NFSe->Servico.ItemServico[Indice];
  const bool v100 = Versao100();
  // For a Simples Nacional provider the ISS base, rate and amount appear even when empty; for
  // others they appear only when filled.
  const int16_t ocorrSN = SimplesNacional() ? kSempre : kPreenchido;
  auto n = CreateElement("serv");
  n->AppendChild(AddNode(tcStr, kID, "cServ", 1, 2, kSempre, it.CodServ));
  if (!v100) n->AppendChild(AddNode(tcStr, kID, "cLCServ", 1, 2, kSempre, it.CodLCServ));
  n->AppendChild(AddNode(tcStr, kID, "xServ", 1, 12, kSempre, DescricaoItem(it)));
  if (!v100) {
    n->AppendChild(
        AddNode(tcStr, kID, "localTributacao", 1, 4, kSempre, std::to_string(NFSe->Servico.MunicipioIncidencia)));
    n->AppendChild(AddNode(tcStr, kID, "localVerifResServ", 1, 4, kSempre, "1"));
  }
  n->AppendChild(AddNode(tcStr, kID, "uTrib", 1, 6, kSempre, it.Unidade));
  n->AppendChild(AddNode(tcDe2, kID, "qTrib", 1, 15, kSempre, it.Quantidade));
  // The unit price is the field whose precision depends on the version: three decimals in 1.0 and
  // four in 1.1.
  n->AppendChild(AddNode(v100 ? tcDe3 : tcDe4, kID, "vUnit", 1, 15, kSempre, it.ValorUnitario));
  n->AppendChild(AddNode(tcDe2, kID, "vServ", 1, 15, kPreenchido, it.ValorTotal));
  n->AppendChild(AddNode(tcDe2, kID, "vDesc", 1, 15, kPreenchido, it.DescontoIncondicionado));
  if (!v100) n->AppendChild(AddNode(tcDe2, kID, "vDed", 1, 15, kPreenchido, it.ValorDeducoes));
  // An item with ISS by substitution has no normal base here. In 1.1 GerarISSST writes the same
  // BaseCalculo as "vBCST", while 1.0 writes no base for such an item.
  if (it.ValorISSST == 0) n->AppendChild(AddNode(tcDe2, kID, "vBCISS", 1, 15, ocorrSN, it.BaseCalculo));
  n->AppendChild(AddNode(tcDe2, kID, "pISS", 1, 15, ocorrSN, it.Aliquota));
  n->AppendChild(AddNode(tcDe2, kID, "vISS", 1, 15, ocorrSN, it.ValorISS));
  // Added without rounding and whether or not the elements above were written. Two items with an
  // ISS of 0.304 leave 0.608 in FPdTotISS, not 0.60, and formatting happens once, in GerarISS.
  FPdTotBCISS += it.BaseCalculo;
  FPdTotISS += it.ValorISS;
  n->AppendChild(AddNode(tcDe2, kID, "pRed", 1, 15, kPreenchido, it.AliqReducao));
  n->AppendChild(AddNode(tcDe2, kID, "vRed", 1, 15, kPreenchido, it.ValorReducao));

  // Withholdings: a caption and the amount in 1.0, base, rate and amount in 1.1.
  auto valor = [&](const char* tag, double v) { n->AppendChild(AddNode(tcDe2, kID, tag, 1, 15, kSempre, v)); };
  // Both helpers append at the moment they are called, so the order of the calls below is the
  // order in the XML. They write even an empty value, so once an amount passes its test, a zero
  // base or rate still appears beside it.
  auto legenda = [&](const char* tag, const char* texto) {
    n->AppendChild(AddNode(tcStr, kID, tag, 1, 100, kSempre, texto));
  };
  // INSS is the exception among the withholdings: it has no caption in 1.0, only the amount under
  // the tag that 1.1 also uses.
  if (it.ValorINSS > 0) {
    if (!v100) {
      valor("vBCINSS", it.ValorBCINSS);
      valor("pRetINSS", it.AliqRetINSS);
    }
    valor("vRetINSS", it.ValorINSS);
  }
  if (it.ValorIRRF > 0) {
    if (v100) {
      legenda("xRetIRF", "Retenção IRRF");
      valor("vRetIRF", it.ValorIRRF);
    } else {
      valor("vBCRetIR", it.ValorBCRetIRRF);
      valor("pRetIR", it.AliqRetIRRF);
      valor("vRetIR", it.ValorIRRF);
    }
  }
  // COFINS and CSLL are handled in two places because their position differs: before PIS in 1.1,
  // after it in 1.0. Merging the two blocks would change the element order of one layout.
  if (!v100) {
    if (it.ValorCOFINS > 0) {
      valor("vBCCOFINS", it.ValorBCCOFINS);
      valor("pRetCOFINS", it.AliqRetCOFINS);
      valor("vRetCOFINS", it.ValorCOFINS);
    }
    if (it.ValorCSLL > 0) {
      valor("vBCCSLL", it.ValorBCCSLL);
      valor("pRetCSLL", it.AliqRetCSLL);
      valor("vRetCSLL", it.ValorCSLL);
    }
  }
  if (it.ValorPIS > 0) {
    if (v100) {
      legenda("xRetLei10833-PIS-PASEP", "Retenção PIS");
      valor("vRetLei10833-PIS-PASEP", it.ValorPIS);
    } else {
      valor("vBCPISPASEP", it.ValorBCPIS);
      valor("pRetPISPASEP", it.AliqRetPIS);
      valor("vRetPISPASEP", it.ValorPIS);
    }
  }
  if (v100) {
    if (it.ValorCOFINS > 0) {
      legenda("xRetLei10833-COFINS", "Retenção COFINS");
      valor("vRetLei10833-COFINS", it.ValorCOFINS);
    }
    if (it.ValorCSLL > 0) {
      legenda("xRetLei10833-CSLL", "Retenção CSLL");
      valor("vRetLei10833-CSLL", it.ValorCSLL);
    }
  }
  // Written for each item, even with a value of zero and whatever the version.
  valor("totalAproxTribServ", it.totalAproxTribServ);
  return n;
}

// Called only for a positive substitution amount. With base 1000, rate 2 and amount 20, version
// 1.1 writes "vRedBCST" as zero, then 1000, 2 and 20, while 1.0 writes just the 20.
std::unique_ptr<TVexaXmlNode> TNFSeW_Infisc::GerarISSST(int Indice) {
  const auto& it = *NFSe->Servico.ItemServico[Indice];
  auto n = CreateElement("ISSST");
  if (!Versao100()) {
    n->AppendChild(AddNode(tcDe2, kID, "vRedBCST", 1, 15, kSempre, 0.0));
    n->AppendChild(AddNode(tcDe2, kID, "vBCST", 1, 15, kPreenchido, it.BaseCalculo));
    n->AppendChild(AddNode(tcDe2, kID, "pISSST", 1, 5, kPreenchido, it.AliqISSST));
  }
  n->AppendChild(AddNode(tcDe2, kID, "vISSST", 1, 15, kPreenchido, it.ValorISSST));
  return n;
}

// The caller checks that there are expenses and that the layout is 1.1; called without any, this
// would return an empty group.
std::unique_ptr<TVexaXmlNode> TNFSeW_Infisc::GerarDespesas() {
  auto n = CreateElement("despesas");
  for (auto& d : GerarDespesa()) n->AppendChild(std::move(d));
  return n;
}

// The item number comes from the expense itself, not from its position in the list, so gaps and
// repeated numbers are written as they stand.
TNFSeW_Infisc::TListaNos TNFSeW_Infisc::GerarDespesa() {
  TListaNos r;
  const auto& lista = NFSe->Despesa;
  for (int i = 0; i < lista.Count(); ++i) {
    const auto& d = *lista[i];
    auto n = CreateElement("despesa");
    n->AppendChild(AddNode(tcStr, kID, "nItemDesp", 1, 100, kSempre, d.nItemDesp));
    n->AppendChild(AddNode(tcStr, kID, "xDesp", 1, 100, kSempre, d.xDesp));
    n->AppendChild(AddNode(tcDat, kID, "dDesp", 1, 15, kSempre, TVexaVariant::FromDateTime(d.dDesp)));
    n->AppendChild(AddNode(tcDe2, kID, "vDesp", 1, 15, kSempre, d.vDesp));
    r.push_back(std::move(n));
  }
  AlertaOcorrencias("despesa", lista.Count());
  return r;
}

// Takes its amounts from the invoice totals, not from the items; only the ISS group inside it
// depends on the item sums. A difference between the two is neither detected nor corrected here.
std::unique_ptr<TVexaXmlNode> TNFSeW_Infisc::GerarTotal() {
  const auto& v = NFSe->Servico.Valores;
  const bool v100 = Versao100();
  auto n = CreateElement("total");
  if (v100) n->AppendChild(AddNode(tcDe2, kID, "vReemb", 1, 15, kSempre, 0.0));
  n->AppendChild(AddNode(tcDe2, kID, "vServ", 1, 15, kPreenchido, v.ValorServicos));
  n->AppendChild(AddNode(tcDe2, kID, "vDesc", 1, 15, kPreenchido, v.DescontoIncondicionado));
  if (v100) n->AppendChild(AddNode(tcDe2, kID, "vOutro", 1, 15, kPreenchido, v.OutrosDescontos));
  // Same source as "vServ" above, but this one is written even for a zero total.
  n->AppendChild(AddNode(tcDe2, kID, "vtNF", 1, 15, kSempre, v.ValorServicos));
  n->AppendChild(AddNode(tcDe2, kID, "vtLiq", 1, 15, kSempre, v.ValorLiquidoNfse));
  n->AppendChild(AddNode(tcDe2, kID, "totalAproxTrib", 1, 15, kPreenchido, v.totalAproxTrib));
  // Keeps an empty "Ret" out when nothing is withheld. With an income tax of 15 and the rest zero
  // the sum is 15, and the group then holds the income tax alone.
  if (v.ValorIr + v.ValorPis + v.ValorCofins + v.ValorCsll + v.ValorInss > 0) n->AppendChild(GerarRetencao());
  // Repeats the net amount of "vtLiq" under a second name, this time only when filled.
  if (!v100) n->AppendChild(AddNode(tcDe2, kID, "vtLiqFaturas", 1, 15, kPreenchido, v.ValorLiquidoNfse));
  n->AppendChild(GerarISS());
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Infisc::GerarRetencao() {
  const auto& v = NFSe->Servico.Valores;
  const bool v100 = Versao100();
  auto n = CreateElement("Ret");
  // Each pair: a caption (1.0 only) and the amount, when the amount is positive.
  auto par = [&](double valor, const char* tagLegenda, const char* legenda, const char* tagValor) {
    // Zero and negative amounts drop the whole pair, so a caption never stands without its amount.
    if (valor <= 0) return;
    if (v100) n->AppendChild(AddNode(tcStr, kID, tagLegenda, 1, 100, kSempre, legenda));
    n->AppendChild(AddNode(tcDe2, kID, tagValor, 1, 15, kSempre, valor));
  };
  // The calls fix the element order. The amount tags are shared by both versions here, so the
  // version only decides whether the captions appear.
  par(v.ValorIr, "xRetIRF", "Retenção IRRF", "vRetIR");
  par(v.ValorPis, "xRetLei10833-PIS-PASEP", "Retenção PIS", "vRetPISPASEP");
  par(v.ValorCofins, "xRetLei10833-COFINS", "Retenção COFINS", "vRetCOFINS");
  par(v.ValorCsll, "xRetLei10833-CSLL", "Retenção CSLL", "vRetCSLL");
  par(v.ValorInss, "xRetINSS", "Retenção INSS", "vRetINSS");
  return n;
}

// Must run after GerarDetalhamento, whose items leave the sums used for normal taxation. Withheld
// ISS instead takes the invoice's total of services as base and ValorIssRetido as amount. For any
// other value of IssRetido the "ISS" element is returned with nothing in it, and GerarTotal still
// appends it.
std::unique_ptr<TVexaXmlNode> TNFSeW_Infisc::GerarISS() {
  const auto& v = NFSe->Servico.Valores;
  auto n = CreateElement("ISS");
  if (v.IssRetido == stNormal) {
    n->AppendChild(AddNode(tcDe2, kID, "vBCISS", 1, 15, kPreenchido, FPdTotBCISS));
    n->AppendChild(AddNode(tcDe2, kID, "vISS", 1, 15, kPreenchido, FPdTotISS));
  } else if (v.IssRetido == stRetencao) {
    n->AppendChild(AddNode(tcDe2, kID, "vBCSTISS", 1, 15, kPreenchido, v.ValorServicos));
    n->AppendChild(AddNode(tcDe2, kID, "vSTISS", 1, 15, kPreenchido, v.ValorIssRetido));
  }
  return n;
}

// Relies on the caller's check that instalments exist; with none it would return an empty "cobr".
std::unique_ptr<TVexaXmlNode> TNFSeW_Infisc::GerarCobrancav100() {
  auto n = CreateElement("cobr");
  for (auto& d : GerarDuplicatasv100()) n->AppendChild(std::move(d));
  return n;
}

TNFSeW_Infisc::TListaNos TNFSeW_Infisc::GerarDuplicatasv100() {
  TListaNos r;
  const auto& parcelas = NFSe->CondicaoPagamento.Parcelas;
  for (int j = 0; j < parcelas.Count(); ++j) {
    const auto& p = *parcelas[j];
    auto n = CreateElement("dup");
    // The instalment's own identifier is used as the number, and no position is written, unlike in
    // 1.1.
    n->AppendChild(AddNode(tcStr, kID, "nDup", 1, 9, kSempre, p.Parcela));
    n->AppendChild(AddNode(tcDat, kID, "dVenc", 1, 10, kSempre, TVexaVariant::FromDateTime(p.DataVencimento)));
    n->AppendChild(AddNode(tcDe2, kID, "vDup", 1, 15, kSempre, p.Valor));
    n->AppendChild(AddNode(tcStr, kID, "bBol", 1, 1, kSempre, "2"));
    r.push_back(std::move(n));
  }
  AlertaOcorrencias("fat", parcelas.Count());
  return r;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Infisc::GerarCobrancav110() {
  auto n = CreateElement("faturas");
  for (auto& f : GerarDuplicatasv110()) n->AppendChild(std::move(f));
  return n;
}

// Each "fat" carries two numbers: "nItem" is the position counted from 1, and "nFat" is the
// instalment's own identifier. The third entry, identified as "B", gets 3 and "B".
TNFSeW_Infisc::TListaNos TNFSeW_Infisc::GerarDuplicatasv110() {
  TListaNos r;
  const auto& parcelas = NFSe->CondicaoPagamento.Parcelas;
  for (int j = 0; j < parcelas.Count(); ++j) {
    const auto& p = *parcelas[j];
    auto n = CreateElement("fat");
    n->AppendChild(AddNode(tcStr, kID, "nItem", 1, 9, kSempre, std::to_string(j + 1)));
    n->AppendChild(AddNode(tcStr, kID, "nFat", 1, 9, kSempre, p.Parcela));
    n->AppendChild(AddNode(tcDat, kID, "dVenc", 1, 10, kSempre, TVexaVariant::FromDateTime(p.DataVencimento)));
    n->AppendChild(AddNode(tcDe2, kID, "vFat", 1, 15, kSempre, p.Valor));
    r.push_back(std::move(n));
  }
  AlertaOcorrencias("fat", parcelas.Count());
  return r;
}

// Reached only in 1.0 and only when the text has something besides blanks.
std::unique_ptr<TVexaXmlNode> TNFSeW_Infisc::GerarObservacoes() {
  auto n = CreateElement("Observacoes");
  // The layout takes the first 100 characters: a longer text is cut, with an alert.
  n->AppendChild(AddNodeCortado(kID, "xinf", 1, 100, kSempre, NFSe->OutrasInformacoes));
  return n;
}

// The fixed elements around the pieces are written even for an empty text, in which case the loop
// adds nothing between them.
TNFSeW_Infisc::TListaNos TNFSeW_Infisc::GerarInformacoesAdicionais() {
  TListaNos r;
  r.push_back(
      AddNode(tcStr, kID, "infAdicLT", 1, 100, kSempre, std::to_string(NFSe->Servico.MunicipioIncidencia)));
  // The text is filtered whole and then cut, and the pieces are written as cut: a
  // blank or a line break at a cut is kept, so the pieces joined give the text back.
  const TVexaXmlWriterOptions& opc = Opcoes();
  const std::u32string texto = Utf8ToCodePoints(
      FiltrarTextoXML(opc.RetirarEspacos, NFSe->OutrasInformacoes, opc.RetirarAcentos, true, opc.QuebraLinha));
  // Cutting by code points keeps a letter such as "ç", two bytes in UTF-8, from being split
  // between two pieces. A filtered text of 600 characters gives pieces of 250, 250 and 100, as
  // substr stops at the end of the text.
  for (size_t i = 0; i < texto.size(); i += kTamanhoInfAdic)
    r.push_back(AddNode(tcStrOrig, kID, "infAdic", 1, 100, kSempre,
                        CodePointsToUtf8(texto.substr(i, kTamanhoInfAdic)), "", false));
  r.push_back(AddNode(tcStr, kID, "infAdicAT", 1, 1, kSempre, NFSe->infAdicAT == snSim ? "1" : "0"));
  return r;
}

// ---------------------------------------------------------------------------------------
// ABRASF variants

void TNFSeW_Infisc201::Configuracao() {
  // The base call resets the settings to the ABRASF defaults, so these assignments have to follow
  // it.
  TNFSeW_ABRASFv2::Configuracao();
  NrOcorrCodigoPaisTomador = 1;
  GerarNSRps = false;
}

// Number "15" and series "A" give "rps15A". Nothing is padded or separated, so "1" with series
// "5A" gives the same text. Without an invoice the call does nothing.
void TNFSeW_Infisc201::DefinirIDRps() {
  if (NFSe) NFSe->InfID.ID = "rps" + NFSe->IdentificacaoRps.Numero + NFSe->IdentificacaoRps.Serie;
}

// Differs from the 2.01 variant in turning GerarNSRps on and in the rate format, where 2.5 is
// written as 2.50. It does not override DefinirIDRps, so the identifier comes from the base
// writer.
void TNFSeW_Infisc203::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  NrOcorrCodigoPaisTomador = 1;
  GerarNSRps = true;
  FormatoAliq = tcDe2;
}

}  // namespace vexa
