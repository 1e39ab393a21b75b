#include "Smart4.LerXml.hpp"

#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

// The pattern of the dates and times the service writes.
constexpr const char* kFormatoDataHora = "DD/MM/YYYY hh:nn:ss";

bool TemDigito(const std::string& ATexto) { return !OnlyNumber(ATexto).empty(); }

// A text's line breaks as the family's CR LF: the parser gives a CR LF the service sent
// as it is back as LF alone.
std::string QuebrasCRLF(const std::string& ATexto) { return ChangeLineBreak(ATexto, "\r\n"); }

// A street: its kind ("Rua") and name joined by one blank; either alone when the other
// is empty.
std::string Logradouro(const std::string& APrefixo, const std::string& ANome) {
  if (APrefixo.empty()) return ANome;
  if (ANome.empty()) return APrefixo;
  return APrefixo + " " + ANome;
}

// The NOTA of a document: the root's NOTA child, else the NOTA of its NOTAS or NFSE
// child, else the root itself.
TVexaXmlNode* ElementoNota(TVexaXmlNode* ARaiz) {
  if (TVexaXmlNode* nota = Filho(ARaiz, "NOTA")) return nota;
  for (const char* lista : {"NOTAS", "NFSE"})
    if (TVexaXmlNode* nota = Filho(Filho(ARaiz, lista), "NOTA")) return nota;
  return ARaiz;
}

// The text of the child ANome of ANode, else of its child AOutro (the service's own RPS
// names some elements otherwise than the writer).
std::string LerStrOu(const TVexaXmlNode* ANode, const char* ANome, const char* AOutro) {
  return LerStr(ANode, Filho(ANode, ANome) ? ANome : AOutro);
}
double LerDecOu(const TVexaXmlNode* ANode, const char* ANome, const char* AOutro, TVexaTipoCampo ATipo = tcDe2) {
  return LerDec(ANode, Filho(ANode, ANome) ? ANome : AOutro, ATipo);
}

// The group ATag of ANota, or ANota itself without one.
TVexaXmlNode* Grupo(TVexaXmlNode* ANota, const char* ATag) {
  TVexaXmlNode* g = Filho(ANota, ATag);
  return g ? g : ANota;
}

}  // namespace

bool TNFSeR_Smart4::LerXml() {
  if (!NFSe || !FPAOwner()) throw Exception("TNFSeR_Smart4.LerXml: NFSe ou provedor não informado");
  if (Arquivo.empty()) throw Exception("Arquivo xml não carregado.");
  LerParamsTabIni(true);
  Arquivo = NormatizarXml(Arquivo);

  const TDocumentoLido lido(*this);
  TVexaXmlNode* nota = ElementoNota(Document().Root());
  // Both documents are "NOTA": their elements tell them apart.
  tpXML = Filho(nota, "COD") || Filho(nota, "PRESTCPFCNPJ") ? txmlNFSe : txmlRPS;
  NFSe->tpXML = tpXML;
  if (tpXML == txmlNFSe)
    LerXmlNfse(nota);
  else
    LerXmlRps(nota);
  return true;
}

// ---------------------------------------------------------------------------------------
// NFS-e

void TNFSeR_Smart4::LerInformacoesCancelamento(TVexaXmlNode* ANota) {
  TNFSe& f = *NFSe;
  std::string data = LerStr(ANota, "DATACANCEL");
  const std::string hora = LerStr(ANota, "HORACANCEL");
  if (TemDigito(hora)) data += " " + hora;
  if (TemDigito(data)) f.NfseCancelamento.DataHora = StringToDateTime(data, kFormatoDataHora);
  f.MotivoCancelamento = LerStr(ANota, "MOTIVOCANCEL");
  f.JustificativaCancelamento = LerStr(ANota, "JUSTCANCEL");
  f.NfseCancelamento.Sucesso = f.NfseCancelamento.DataHora > 0 || !Trim(f.MotivoCancelamento).empty() ||
                               !Trim(f.JustificativaCancelamento).empty();
  if (f.NfseCancelamento.Sucesso) f.SituacaoNfse = snCancelado;
}

void TNFSeR_Smart4::LerXmlNfse(TVexaXmlNode* ANota) {
  TNFSe& f = *NFSe;
  LerInformacoesCancelamento(ANota);

  f.Link = FastStringReplace(LerStr(ANota, "LINK"), "&amp;", "&", rfReplaceAll);
  f.NumeroLote = LerStr(ANota, "LOTE");
  f.Numero = LerStr(ANota, "COD");
  f.InfID.ID = f.Numero;
  f.Situacao = LerInt(ANota, "SITCOD");
  f.IdentificacaoRps.Numero = LerStr(ANota, "SEQUENCIA");
  f.CodigoVerificacao = LerStr(ANota, "RPS");
  const int mes = LerInt(ANota, "MESCOMP");
  const int ano = LerInt(ANota, "ANOCOMP");
  TDateTime competencia = 0;
  if (mes > 0 && ano > 0 && TryEncodeDate(ano, mes, 1, competencia)) f.Competencia = competencia;

  std::string emissao = LerStr(ANota, "DATA");
  const std::string hora = LerStr(ANota, "HORA");
  if (TemDigito(hora)) emissao += " " + hora;
  if (TemDigito(emissao)) f.DataEmissao = StringToDateTime(emissao, kFormatoDataHora);

  f.OptanteSimplesNacional = LerStr(ANota, "PRESTSUPERSIMP") == "S" ? snSim : snNao;
  f.OutrasInformacoes = QuebrasCRLF(RestaurarQuebras(LerStr(ANota, "OBSSERVICO")));

  auto& s = f.Servico;
  auto& v = s.Valores;
  s.ItemListaServico = LerStr(ANota, "ATIVCOD");
  s.xItemListaServico = LerStr(ANota, "ATIVDESC");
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

  auto endereco = [&](const std::string& AParte, TEndereco& AEndereco) {
    auto ler = [&](const char* Nome) { return LerStr(ANota, (AParte + Nome).c_str()); };
    AEndereco.Endereco = Logradouro(ler("PREFIXODESC"), ler("LOGDESC"));
    AEndereco.Numero = ler("NUMERO");
    AEndereco.Bairro = ler("BAIRRODESC");
    AEndereco.CodigoMunicipio = ler("MUNICIPIOCOD");
    AEndereco.xMunicipio = ler("MUNICIPIODESC");
    AEndereco.UF = ler("MUNICIPIOUF");
    AEndereco.CEP = ler("CEP");
  };
  auto& p = f.Prestador;
  p.RazaoSocial = LerStr(ANota, "PRESTNOMERAZAO");
  p.NomeFantasia = p.RazaoSocial;
  p.IdentificacaoPrestador.CpfCnpj = LerStr(ANota, "PRESTCPFCNPJ");
  p.IdentificacaoPrestador.InscricaoMunicipal = LerStr(ANota, "PRESTCODMOBILIARIO");
  endereco("PREST", p.Endereco);

  auto& t = f.Tomador;
  t.RazaoSocial = LerStr(ANota, "TOMNOMERAZAO");
  t.IdentificacaoTomador.CpfCnpj = LerStr(ANota, "TOMCPFCNPJ");
  t.IdentificacaoTomador.InscricaoMunicipal = LerStr(ANota, "TOMINSCRICAOMUN");
  endereco("TOM", t.Endereco);

  if (TVexaXmlNode* servicos = Filho(ANota, "SERVICOS")) {
    auto& itens = s.ItemServico;
    itens.Clear();
    for (TVexaXmlNode* servico : Filhos(servicos, "SERVICO")) {
      auto& it = *itens.New();
      it.CodServ = LerStr(servico, "CODIGO");
      it.Descricao = QuebrasCRLF(RestaurarQuebras(LerStr(servico, "DESCRICAO")));
      it.Quantidade = LerDec(servico, "QUANTIDADE");
      it.ValorUnitario = LerDec(servico, "VALOR");
      it.DescontoIncondicionado = LerDec(servico, "DESCONTO");
      it.ValorTotal = it.Quantidade * it.ValorUnitario;
      it.Tributavel = snSim;
    }
  }

  v.ValorLiquidoNfse =
      v.ValorServicos - (v.ValorDeducoes + v.DescontoCondicionado + v.DescontoIncondicionado + v.ValorIssRetido);
  v.ValorTotalNotaFiscal = v.ValorServicos - v.DescontoCondicionado - v.DescontoIncondicionado;
}

// ---------------------------------------------------------------------------------------
// RPS

void TNFSeR_Smart4::LerXmlRps(TVexaXmlNode* ANota) {
  TNFSe& f = *NFSe;
  f.IdentificacaoRps.Numero = LerStrOu(ANota, "RPS", "SEQUENCIA");
  f.NumeroLote = LerStr(ANota, "LOTE");
  f.DataEmissao =
      StringToDateTimeDef(Trim(LerStr(ANota, "DATAEMISSAO") + " " + LerStr(ANota, "HORAEMISSAO")), 0, kFormatoDataHora);

  auto& s = f.Servico;
  auto& v = s.Valores;
  if (LerStr(ANota, "LOCAL") == "F") {
    s.UFPrestacao = LerStr(ANota, "UFFORA");
    s.MunicipioIncidencia = LerInt(ANota, "MUNICIPIOFORA");
    if (s.CodigoMunicipio == std::to_string(s.MunicipioIncidencia)) s.CodigoMunicipio.clear();
  } else {
    // Rendered where the tax is due.
    s.CodigoMunicipio = std::to_string(s.MunicipioIncidencia);
  }
  f.Situacao = LerInt(ANota, "SITUACAO");
  v.IssRetido = LerStr(ANota, "RETIDO") == "S" ? stRetencao : stNormal;
  s.CodigoCnae = LerStr(ANota, "ATIVIDADE");
  v.Aliquota = LerDec(ANota, "ALIQUOTAAPLICADA");
  v.ValorDeducoes = LerDec(ANota, "DEDUCAO");
  v.valorOutrasRetencoes = LerDec(ANota, "IMPOSTO");
  v.ValorIssRetido = LerDec(ANota, "RETENCAO");
  s.Discriminacao = QuebrasCRLF(RestaurarQuebras(LerStr(ANota, "OBSERVACAO")));

  TVexaXmlNode* tomador = Grupo(ANota, "TOMADOR");
  auto& t = f.Tomador;
  t.IdentificacaoTomador.CpfCnpj = LerStr(tomador, "CPFCNPJ");
  t.RazaoSocial = LerStr(tomador, "NOMERAZAO");
  t.NomeFantasia = LerStr(tomador, "NOMEFANTASIA");
  t.Endereco.CodigoMunicipio = LerStr(tomador, "MUNICIPIO");
  t.Endereco.Bairro = LerStr(tomador, "BAIRRO");
  t.Endereco.CEP = LerStr(tomador, "CEP");
  t.Endereco.TipoLogradouro = LerStr(tomador, "PREFIXO");
  t.Endereco.Endereco = LerStr(tomador, "LOGRADOURO");
  t.Endereco.Complemento = LerStr(tomador, "COMPLEMENTO");
  t.Endereco.Numero = LerStr(tomador, "NUMERO");
  // Only in the service's own RPS.
  if (Filho(tomador, "RGIE")) t.IdentificacaoTomador.InscricaoEstadual = LerStr(tomador, "RGIE");
  if (Filho(tomador, "EMAIL")) t.Contato.Email = LerStr(tomador, "EMAIL");
  if (Filho(ANota, "DATAVENCIMENTO"))
    f.Vencimento = StringToDateTimeDef(LerStr(ANota, "DATAVENCIMENTO"), 0, "DD/MM/YYYY");

  TVexaXmlNode* impostos = Grupo(ANota, "IMPOSTOS");
  v.ValorPis = LerDec(impostos, "PIS");
  v.ValorCofins = LerDec(impostos, "COFINS");
  v.ValorInss = LerDec(impostos, "INSS");
  v.ValorIr = LerDec(impostos, "IR");
  v.ValorCsll = LerDec(impostos, "CSLL");

  if (TVexaXmlNode* servicos = Filho(ANota, "SERVICOS")) {
    auto& itens = s.ItemServico;
    itens.Clear();
    for (TVexaXmlNode* servico : Filhos(servicos, "SERVICO")) {
      auto& it = *itens.New();
      it.Descricao = QuebrasCRLF(RestaurarQuebras(LerStrOu(servico, "SERVDESCRICAO", "DESCRICAO")));
      it.ValorUnitario = LerDecOu(servico, "SERVVALORUNIT", "VALORUNIT");
      it.Quantidade = LerDecOu(servico, "SERVQUANTIDADE", "QUANTIDADE", tcDe4);
      it.ValorTotal = it.Quantidade * it.ValorUnitario;
      it.DescontoIncondicionado = LerDec(servico, "DESCONTO");
    }
  }
}

}  // namespace vexa
