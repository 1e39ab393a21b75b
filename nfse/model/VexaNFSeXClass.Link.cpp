// The public consultation link of an NFS-e, built from a template of the
// municipality catalogue and the document's data.
#include <string>
#include <string_view>

#include "VexaNFSeXClass.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaValidador.hpp"

namespace vexa {

namespace {

// Percent-encodes the bytes that would break an address or change its meaning when a
// value is put into it: blanks and controls, bytes outside ASCII, '&', '#', '?', '%'
// and quotes. Everything else (letters, digits, '.', '/', '-', ...) stays as it is,
// so ordinary values and the CNPJ/CPF masks come out unchanged. Hex digits are upper
// case, so an encoded byte can never form the start of a placeholder.
std::string EncodeLinkValue(std::string_view Value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(Value.size());
  for (char ch : Value) {
    const auto c = static_cast<unsigned char>(ch);
    const bool encode = c <= 0x20 || c >= 0x7F || c == '&' || c == '#' || c == '?' || c == '%' || c == '"' ||
                        c == '\'';
    if (encode) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    } else {
      out += ch;
    }
  }
  return out;
}

void Substituir(std::string& Texto, std::string_view Marcador, std::string_view Valor) {
  if (Texto.find(Marcador) == std::string::npos) return;
  Texto = StringReplace(Texto, Marcador, EncodeLinkValue(Valor), rfReplaceAll);
}

void SeVazio(std::string& Campo, const std::string& Valor) {
  if (Campo.empty()) Campo = Valor;
}

}  // namespace

void TNFSe::PreencherData(std::string& Texto, std::string_view NomeTag, TDateTime Data) {
  const std::string abertura = "%" + std::string(NomeTag) + ":";
  const size_t ini = Texto.find(abertura);
  if (ini == std::string::npos) return;
  const size_t fim = Texto.find('%', ini + 1);
  if (fim == std::string::npos) return;
  const std::string tag = Texto.substr(ini, fim - ini + 1);
  const std::string formato = Texto.substr(ini + abertura.size(), fim - ini - abertura.size());
  const std::string data = formato.empty() ? FormatDateBr(Data) : FormatDateBr(Data, formato);
  Texto = StringReplace(Texto, tag, EncodeLinkValue(data), rfReplaceAll);
}

std::string TNFSe::LinkNFSe(TLinkNFSeParam* AParam) {
  if (AParam == nullptr) return {};
  TLinkNFSeParam& p = *AParam;

  SeVazio(p.CodVerificacao, CodigoVerificacao);
  SeVazio(p.NumNFSe, Numero);
  SeVazio(p.ChaveAcesso, ChaveAcesso);
  if (p.ValorServico.empty()) p.ValorServico = FloatToStrGeneral(Servico.Valores.ValorLiquidoNfse, p.SeparadorDecimal);
  SeVazio(p.CNPJ, Prestador.IdentificacaoPrestador.CpfCnpj);
  SeVazio(p.InscMun, Prestador.IdentificacaoPrestador.InscricaoMunicipal);
  SeVazio(p.ID, infNFSe.ID);

  std::string texto = p.Ambiente == 0 ? p.ProLinkURL : p.HomLinkURL;

  Substituir(texto, "%CodVerif%", p.CodVerificacao);
  Substituir(texto, "%CodVerifSoAlfanum%", OnlyAlphaNum(p.CodVerificacao));
  Substituir(texto, "%NumeroNFSe%", p.NumNFSe);
  Substituir(texto, "%ChaveAcesso%", p.ChaveAcesso);
  Substituir(texto, "%ValorServico%", p.ValorServico);
  Substituir(texto, "%Cnpj%", p.CNPJ);
  Substituir(texto, "%CnpjComMascara%", FormatarCNPJouCPF(p.CNPJ));
  Substituir(texto, "%InscMunic%", p.InscMun);
  Substituir(texto, "%xMunicipio%", LowerCase(OnlyAlphaNum(p.xMunicipio)));
  Substituir(texto, "%ID%", p.ID);

  PreencherData(texto, "DataEmissao", DataEmissao);
  return texto;
}

}  // namespace vexa
