/*
 * Finds the NOTA element in a municipal service's XML, tells an NFS-e from an RPS and copies the
 * NFS-e's flat elements into the invoice. TNFSeRNota::LerXml drives this: it prepares the reader,
 * locates the element, sets the kind and calls the family's LerXmlNfse or LerXmlRps. LerNotaNfse
 * is the shared body for the NFS-e, with the family's differences passed in as TLeituraNotaNfse.
 * It derives the net and total amounts last, once the values they need are stored. ElementoNFSE
 * and ConteudoDaMensagem search service answers instead and do not touch the invoice.
 */
#include "VexaNFSeXLerNota.hpp"

#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXDocumentoRecebido.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

// The pattern of the dates and times the services write.
constexpr const char* kFormatoDataHora = "DD/MM/YYYY hh:nn:ss";

// Tells a filled date or time from an empty form such as "  /  /    ", which holds separators but
// no digit and would not convert.
bool TemDigito(const std::string& ATexto) { return !OnlyNumber(ATexto).empty(); }

// A street: its kind ("Rua") and name joined by one blank; either alone when the other
// is empty.
std::string Logradouro(const std::string& APrefixo, const std::string& ANome) {
  if (APrefixo.empty()) return ANome;
  if (ANome.empty()) return APrefixo;
  return APrefixo + " " + ANome;
}

// The address of the provider ("PREST") or of the taker ("TOM").
void LerEndereco(const TVexaXmlNode* ANota, const std::string& AParte, TEndereco& AEndereco) {
  // The element name is put together from the part and the field: "TOM" and "CEP" read TOMCEP.
  auto ler = [&](const char* Nome) { return LerStr(ANota, AParte + Nome); };
  AEndereco.Endereco = Logradouro(ler("PREFIXODESC"), ler("LOGDESC"));
  AEndereco.Numero = ler("NUMERO");
  AEndereco.Bairro = ler("BAIRRODESC");
  AEndereco.CodigoMunicipio = ler("MUNICIPIOCOD");
  AEndereco.xMunicipio = ler("MUNICIPIODESC");
  AEndereco.UF = ler("MUNICIPIOUF");
  AEndereco.CEP = ler("CEP");
}

void LerCancelamento(const TVexaXmlNode* ANota, TNFSe& f) {
  std::string data = LerStr(ANota, "DATACANCEL");
  const std::string hora = LerStr(ANota, "HORACANCEL");
  // A time alone is no date.
  if (TemDigito(data) && TemDigito(hora)) data += " " + hora;
  if (TemDigito(data)) f.NfseCancelamento.DataHora = StringToDateTime(data, kFormatoDataHora);
  f.MotivoCancelamento = LerStr(ANota, "MOTIVOCANCEL");
  f.JustificativaCancelamento = LerStr(ANota, "JUSTCANCEL");
  // Any one of the three is enough. DataHora is not cleared beforehand, so a cancellation date the
  // invoice already held counts as well, and a NOTA without these elements does not set
  // SituacaoNfse back to normal.
  f.NfseCancelamento.Sucesso = f.NfseCancelamento.DataHora > 0 || !Trim(f.MotivoCancelamento).empty() ||
                               !Trim(f.JustificativaCancelamento).empty();
  if (f.NfseCancelamento.Sucesso) f.SituacaoNfse = snCancelado;
}

}  // namespace

TVexaXmlNode* ElementoNota(TVexaXmlNode* ARaiz) {
  if (TVexaXmlNode* nota = Filho(ARaiz, "NOTA")) return nota;
  for (const char* lista : {"NOTAS", "NFSE"})
    if (TVexaXmlNode* nota = Filho(Filho(ARaiz, lista), "NOTA")) return nota;
  // With no NOTA found below it, the root is taken to be the note itself, so a document whose root
  // is NOTA is read too.
  return ARaiz;
}

TVexaXmlNode* ElementoNFSE(TVexaXmlNode* AConteudo) {
  if (AConteudo && AConteudo->LocalName() == "NFSE") return AConteudo;
  return Filho(AConteudo, "NFSE");
}

// When the inner document loads, the returned node belongs to ADocumento, so the caller must keep
// that object for as long as it uses the node.
TVexaXmlNode* ConteudoDaMensagem(TVexaXmlNode& AMensagem, TVexaXmlDocument& ADocumento, std::string& ATexto) {
  ATexto.clear();
  if (CarregarDocumentoInterno(AMensagem, ADocumento)) return ADocumento.Root();
  bool elementos = false;
  // Text nodes are children as well, so only nodes of element type show that the message has
  // structure.
  for (const TVexaXmlNode* f : AMensagem.Childrens()) elementos = elementos || f->NodeType() == ntElement;
  if (!elementos) ATexto = Trim(AMensagem.Content());
  return &AMensagem;
}

// The presence of the element decides, not its content: an empty COD still makes the note an
// NFS-e.
bool NotaEhNfse(const TVexaXmlNode* ANota) { return Filho(ANota, "COD") || Filho(ANota, "PRESTCPFCNPJ"); }

void TNFSeRNota::LerNotaNfse(const TVexaXmlNode* ANota, const TLeituraNotaNfse& AOpcoes) {
  TNFSe& f = *NFSe;
  // A family that sets no Texto function gets its texts unchanged.
  const auto texto = [&](const std::string& ATexto) { return AOpcoes.Texto ? AOpcoes.Texto(ATexto) : ATexto; };
  LerCancelamento(ANota, f);

  f.Link = LerLink(ANota, "LINK");
  f.NumeroLote = LerStr(ANota, "LOTE");
  f.Numero = LerStr(ANota, "COD");
  f.InfID.ID = f.Numero;
  f.Situacao = LerInt(ANota, "SITCOD");
  f.IdentificacaoRps.Numero = LerStr(ANota, "SEQUENCIA");
  f.CodigoVerificacao = LerStr(ANota, "RPS");
  const int mes = LerInt(ANota, "MESCOMP");
  const int ano = LerInt(ANota, "ANOCOMP");
  TDateTime competencia = 0;
  // The competence is stored as the first day of its month: 3 and 2024 give 01/03/2024. A missing
  // part or an impossible month such as 13 leaves the earlier value.
  if (mes > 0 && ano > 0 && TryEncodeDate(ano, mes, 1, competencia)) f.Competencia = competencia;

  std::string emissao = LerStr(ANota, "DATA");
  const std::string hora = LerStr(ANota, "HORA");
  if (TemDigito(hora)) emissao += " " + hora;
  if (TemDigito(emissao)) f.DataEmissao = StringToDateTime(emissao, kFormatoDataHora);

  f.OptanteSimplesNacional = LerStr(ANota, "PRESTSUPERSIMP") == "S" ? snSim : snNao;
  f.OutrasInformacoes = texto(LerStr(ANota, "OBSSERVICO"));

  auto& s = f.Servico;
  auto& v = s.Valores;
  s.ItemListaServico = LerStr(ANota, "ATIVCOD");
  s.xItemListaServico = LerStr(ANota, "ATIVDESC");
  // The taker's municipality serves both as the place of the service and as the municipality of
  // incidence; a code that is no number gives 0 for the latter.
  const std::string municipio = LerStr(ANota, "TOMMUNICIPIOCOD");
  s.CodigoMunicipio = municipio;
  s.MunicipioIncidencia = StrToIntDef(municipio, 0);
  const std::string retido = LerStr(ANota, "RETIDO");
  if (retido == "N") v.IssRetido = stNormal;
  if (retido == "S") v.IssRetido = stRetencao;
  v.BaseCalculo = LerDec(ANota, "BASECALC");
  v.ValorServicos = LerDec(ANota, "VALORTOTALSERVICOS");
  v.ValorIss = LerDec(ANota, "IMPOSTO");
  v.ValorDeducoes = LerDec(ANota, "DEDUCAO");
  v.valorOutrasRetencoes = LerDec(ANota, "RETENCAO");
  // One element feeds two fields; this copy is the one the net amount subtracts further down.
  v.ValorIssRetido = v.valorOutrasRetencoes;
  v.ValorPis = LerDec(ANota, "PIS");
  v.ValorCofins = LerDec(ANota, "COFINS");
  v.ValorInss = LerDec(ANota, "INSS");
  v.ValorIr = LerDec(ANota, "IR");
  v.ValorCsll = LerDec(ANota, "CSLL");
  v.RetencoesFederais = v.ValorPis + v.ValorCofins + v.ValorInss + v.ValorIr + v.ValorCsll;
  // Summed afresh: reading the same NOTA twice gives the same invoice.
  v.OutrasRetencoes = 0;
  for (const char* tag : {"ICMS", "IOF", "CIDE", "OUTROSTRIBUTOS", "OUTRASRETENCOES", "IPI"})
    v.OutrasRetencoes += LerDec(ANota, tag);
  v.Aliquota = LerDec(ANota, "ALIQUOTA", tcDe4);

  auto& p = f.Prestador;
  p.RazaoSocial = LerStr(ANota, "PRESTNOMERAZAO");
  p.NomeFantasia = p.RazaoSocial;
  // A service whose NFS-e leaves its issuer's CNPJ out (AssessorPublico): the invoice
  // keeps the one it was sent with, which names its files.
  if (Filho(ANota, "PRESTCPFCNPJ")) p.IdentificacaoPrestador.CpfCnpj = LerStr(ANota, "PRESTCPFCNPJ");
  // The element's name differs between the families and therefore comes from the options.
  p.IdentificacaoPrestador.InscricaoMunicipal = LerStr(ANota, AOpcoes.InscricaoPrestador);
  LerEndereco(ANota, "PREST", p.Endereco);

  auto& t = f.Tomador;
  t.RazaoSocial = LerStr(ANota, "TOMNOMERAZAO");
  t.IdentificacaoTomador.CpfCnpj = LerStr(ANota, "TOMCPFCNPJ");
  t.IdentificacaoTomador.InscricaoMunicipal = LerStr(ANota, "TOMINSCRICAOMUN");
  LerEndereco(ANota, "TOM", t.Endereco);

  if (const TVexaXmlNode* servicos = Filho(ANota, "SERVICOS")) {
    auto& itens = s.ItemServico;
    itens.Clear();
    for (const TVexaXmlNode* servico : Filhos(servicos, "SERVICO")) {
      auto& it = *itens.New();
      it.CodServ = LerStr(servico, "CODIGO");
      it.Descricao = texto(LerStr(servico, "DESCRICAO"));
      it.Quantidade = LerDec(servico, "QUANTIDADE");
      it.ValorUnitario = LerDec(servico, "VALOR");
      it.DescontoIncondicionado = LerDec(servico, "DESCONTO");
      // This is the gross amount: 3 units at 50 give 150, and the item's discount is kept beside
      // it without being taken off.
      it.ValorTotal = it.Quantidade * it.ValorUnitario;
      it.Tributavel = snSim;
    }
  }

  // Services of 1000 with deductions of 100, ISS withheld of 20 and no discounts give a net of 880
  // and a total of 1000. The two discounts are not read from the NOTA, so the invoice's own values
  // count. RetencoesFederais and OutrasRetencoes do not enter this sum.
  v.ValorLiquidoNfse =
      v.ValorServicos - (v.ValorDeducoes + v.DescontoCondicionado + v.DescontoIncondicionado + v.ValorIssRetido);
  v.ValorTotalNotaFiscal = v.ValorServicos - v.DescontoCondicionado - v.DescontoIncondicionado;
}

bool TNFSeRNota::LerXml() {
  PrepararLeitura(NomeLeitor());

  // Created before the root is asked for and held by name until the return, so it outlives every
  // use of the nota pointer.
  const TDocumentoLido lido(*this);
  TVexaXmlNode* nota = ElementoNota(Document().Root());
  // Both documents are "NOTA": their elements tell them apart (an observation that
  // mentions "RPS" does not make an RPS an NFS-e).
  tpXML = NotaEhNfse(nota) ? txmlNFSe : txmlRPS;
  // The kind is stored in the invoice before the family's method runs, so that method already
  // finds it there.
  NFSe->tpXML = tpXML;
  if (tpXML == txmlNFSe)
    LerXmlNfse(nota);
  else
    LerXmlRps(nota);
  return true;
}

}  // namespace vexa
